/*
 * Compiles the text score line by line into a MIDI file writer. CScore::compile numbers the lines
 * and passes them to line(), which splits off the directive and either changes settings that later
 * directives use (channel, velocity, gate, step) or writes events at the cursor, the current
 * position in ticks. Notes go through a pending note that '-' can still lengthen, so flush()
 * writes it once its length is known. Messages can reach the writer out of time order, since a
 * sweep writes ahead of a cursor that stays put.
 */
#include "tools/render/score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tools/render/render_error.h"

namespace {

constexpr int kDefaultTicks = 480;
constexpr int kAccent = 27; // velocity added by an accent mark

class CScoreCompiler {
public:
    explicit CScoreCompiler(const std::string& fileName) : name(fileName), writer(kDefaultTicks) {}

    void line(const std::string& text, int number) {
        lineNumber = number;
        std::string code = text.substr(0, text.find('#'));
        std::istringstream words(code);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty())
            return;
        const std::string& directive = tokens[0];
        if (directive == "ticks") {
            if (started)
                fail("ticks must come before the first track");
            // Replaces the whole writer, which would drop tracks already in it; hence the check
            // that no track has started.
            writer = CMidiFileWriter((int)wholeArgument(tokens, 1, 24, 15360));
        } else if (directive == "track") {
            started = true;
            // The name comes from the line itself, not the tokens, so spaces inside it survive.
            track = writer.addTrack(afterDirective(code));
            cursor = 0;
        } else if (track < 0) {
            fail("'" + directive + "' before the first track");
        } else if (directive == "tempo") {
            writer.tempo(track, cursor, numberArgument(tokens, 1, 10, 1000));
        } else if (directive == "meter") {
            meter(tokens);
        } else if (directive == "channel") {
            channel = (int)wholeArgument(tokens, 1, 1, 16) - 1;
        } else if (directive == "velocity") {
            velocity = (int)wholeArgument(tokens, 1, 1, 127);
        } else if (directive == "gate") {
            gate = numberArgument(tokens, 1, 0.01, 4);
        } else if (directive == "step") {
            step = length(argument(tokens, 1));
        } else if (directive == "program") {
            writer.message(track, cursor, (uint8_t)(0xC0 | channel),
                           (uint8_t)wholeArgument(tokens, 1, 0, 127));
        } else if (directive == "cc") {
            writer.message(track, cursor, (uint8_t)(0xB0 | channel),
                           (uint8_t)wholeArgument(tokens, 1, 0, 127),
                           (uint8_t)wholeArgument(tokens, 2, 0, 127));
        } else if (directive == "sweep") {
            sweep(tokens);
        } else if (directive == "rest") {
            cursor += length(argument(tokens, 1));
        } else if (directive == "notes") {
            notes(tokens);
        } else {
            fail("unknown directive '" + directive + "'");
        }
    }

    CMidiFileWriter& result() {
        if (track < 0)
            fail("the score has no track");
        return writer;
    }

private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw CRenderError(kExitUsage, name + ":" + std::to_string(lineNumber) + ": " + problem);
    }

    const std::string& argument(const std::vector<std::string>& tokens, size_t index) const {
        if (index >= tokens.size())
            fail("'" + tokens[0] + "' needs " + std::to_string(index) + " argument(s)");
        return tokens[index];
    }

    double numberArgument(const std::vector<std::string>& tokens, size_t index, double minimum,
                          double maximum) const {
        const std::string& text = argument(tokens, index);
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // *end catches text after the number. NaN would pass both range comparisons, so isfinite
        // has to reject it.
        if (*end || !std::isfinite(value) || value < minimum || value > maximum)
            fail("'" + text + "' is not a number from " + trimmedNumber(minimum) + " to " +
                 trimmedNumber(maximum));
        return value;
    }

    long wholeArgument(const std::vector<std::string>& tokens, size_t index, long minimum,
                       long maximum) const {
        double value = numberArgument(tokens, index, (double)minimum, (double)maximum);
        if (value != std::floor(value))
            fail("'" + tokens[index] + "' is not a whole number");
        return (long)value;
    }

    // What follows the directive word, without the white space around it: a track's name.
    static std::string afterDirective(const std::string& code) {
        // getline removes the \n alone, so \r is here to keep a CRLF file's line end out of the
        // name.
        const char* const space = " \t\r\v\f";
        size_t directiveEnd = code.find_first_of(space, code.find_first_not_of(space));
        size_t first = code.find_first_not_of(space, directiveEnd);
        if (first == std::string::npos)
            return "";
        return code.substr(first, code.find_last_not_of(space) - first + 1);
    }

    static std::string trimmedNumber(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    // "1/8", "1/4." (dotted), "3/16", "2/1" in ticks.
    uint64_t length(const std::string& text) const {
        bool dotted = !text.empty() && text.back() == '.';
        std::string body = dotted ? text.substr(0, text.size() - 1) : text;
        size_t slash = body.find('/');
        char* end = nullptr;
        long numerator = std::strtol(body.c_str(), &end, 10);
        long denominator =
            slash == std::string::npos ? 0 : std::strtol(body.c_str() + slash + 1, &end, 10);
        if (slash == std::string::npos || *end || numerator <= 0 || numerator > 64 ||
            denominator <= 0 || denominator > 128)
            fail("'" + text + "' is not a length such as 1/8, 1/4. or 3/16");
        // With 480 ticks a quarter, 3/16 is 4 * 480 * 3 / 16 = 360 ticks and 1/4. is 480 * 1.5 =
        // 720.
        double ticks = 4.0 * writer.ticksPerQuarter() * numerator / denominator;
        if (dotted)
            ticks *= 1.5;
        // Rounding would shift everything after it on the track, so 1/128. at 480 (22.5 ticks) is
        // refused. An accepted length is at least 1 tick.
        if (ticks != std::floor(ticks))
            fail("'" + text + "' is not a whole number of ticks");
        return (uint64_t)ticks;
    }

    void meter(const std::vector<std::string>& tokens) {
        const std::string& text = argument(tokens, 1);
        int numerator = 0, denominator = 0;
        char slash = 0;
        std::istringstream in(text);
        // A power of two shares no bit with the number below it: 8 & 7 is 0, 6 & 5 is 4. Zero
        // passes that test too and is caught by the check for less than 1.
        if (!(in >> numerator >> slash >> denominator) || slash != '/' || numerator < 1 ||
            numerator > 32 || (denominator & (denominator - 1)) || denominator < 1 ||
            denominator > 64)
            fail("'" + text + "' is not a meter such as 4/4 or 6/8");
        writer.timeSignature(track, cursor, numerator, denominator);
    }

    void sweep(const std::vector<std::string>& tokens) {
        uint8_t number = (uint8_t)wholeArgument(tokens, 1, 0, 127);
        long from = wholeArgument(tokens, 2, 0, 127);
        long to = wholeArgument(tokens, 3, 0, 127);
        uint64_t span = length(argument(tokens, 4));
        // One controller step per message, both ends included. At least 1, so that equal ends do
        // not divide by zero; they send the value twice.
        long steps = std::max(1L, std::labs(to - from));
        for (long i = 0; i <= steps; ++i) {
            // sweep 7 0 100 1/1 at 480 ticks has 100 steps over 1920 ticks: i = 50 sends 50 at
            // cursor + 960. When the span has fewer ticks than steps, several messages share a
            // tick.
            long value = from + (to - from) * i / steps;
            writer.message(track, cursor + span * (uint64_t)i / (uint64_t)steps,
                           (uint8_t)(0xB0 | channel), number, (uint8_t)value);
        }
    }

    // A note name with octave: C4 is key 60.
    int key(const std::string& text) const {
        static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
        if (text.empty() || text[0] < 'A' || text[0] > 'G')
            fail("'" + text + "' is not a note such as C4, Eb2 or F#3");
        int key = kSteps[text[0] - 'A'];
        size_t pos = 1;
        if (pos < text.size() && (text[pos] == '#' || text[pos] == 'b'))
            key += text[pos++] == '#' ? 1 : -1;
        char* end = nullptr;
        long octave = std::strtol(text.c_str() + pos, &end, 10);
        if (pos >= text.size() || *end || octave < -1 || octave > 9)
            fail("'" + text + "' is not a note such as C4, Eb2 or F#3");
        // Eb2 is 4 - 1 + 12 * 3 = 39. The octave limits alone are not enough: A9 would be 129.
        int result = key + 12 * (int)(octave + 1);
        if (result < 0 || result > 127)
            fail("'" + text + "' is outside the MIDI keys");
        return result;
    }

    // Writes the pending note as a note on and a note off, then clears it; without one it does
    // nothing. The gate applies to the whole length, held steps included.
    void flush() {
        if (pendingKey < 0)
            return;
        // 240 ticks at gate 0.9 sound for 216. A tiny product would round to 0 and put both
        // messages on one tick, hence the minimum of 1.
        uint64_t sounding = std::max<uint64_t>(1, (uint64_t)std::llround(pendingLength * gate));
        writer.message(track, pendingStart, (uint8_t)(0x90 | channel), (uint8_t)pendingKey,
                       (uint8_t)pendingVelocity);
        writer.message(track, pendingStart + sounding, (uint8_t)(0x80 | channel),
                       (uint8_t)pendingKey, 0);
        pendingKey = -1;
    }

    void notes(const std::vector<std::string>& tokens) {
        size_t last = tokens.size();
        long repeats = 1;
        if (last > 1 && tokens[last - 1][0] == '*') {
            repeats = std::strtol(tokens[last - 1].c_str() + 1, nullptr, 10);
            if (repeats < 1 || repeats > 256)
                fail("'" + tokens[last - 1] + "' is not a repeat count from *1 to *256");
            --last;
        }
        for (long pass = 0; pass < repeats; ++pass) {
            for (size_t i = 1; i < last; ++i)
                noteToken(tokens[i]);
            // Ends the pass's last note, so a '-' that opens the next pass or line holds nothing
            // and fails, and later changes of channel or gate cannot touch this note.
            flush();
        }
    }

    // Takes the token's own length after ':', falling back to step, and moves the cursor by it for
    // notes, rests and holds alike. C4 - - at a step of 240 makes one note of 720 ticks.
    void noteToken(const std::string& token) {
        size_t colon = token.find(':');
        std::string body = token.substr(0, colon);
        uint64_t ticks = colon == std::string::npos ? step : length(token.substr(colon + 1));
        if (body == "-") {
            if (pendingKey < 0)
                fail("'-' holds no note");
            pendingLength += ticks;
        } else {
            // The previous note must be written before its fields are reused. A rest leaves
            // nothing pending, so '-' after r fails.
            flush();
            if (body != "r") {
                bool accented = !body.empty() && body.back() == '!';
                pendingKey = key(accented ? body.substr(0, body.size() - 1) : body);
                pendingVelocity = std::min(127, velocity + (accented ? kAccent : 0));
                pendingStart = cursor;
                pendingLength = ticks;
            }
        }
        cursor += ticks;
    }

    // A reference, so the caller's string must outlive the compiler.
    const std::string& name;
    CMidiFileWriter writer;
    int lineNumber = 0;
    bool started = false;
    int track = -1;
    uint64_t cursor = 0;
    int channel = 0;
    int velocity = 100;
    double gate = 0.9;
    uint64_t step = kDefaultTicks / 2;
    int pendingKey = -1;
    int pendingVelocity = 0;
    uint64_t pendingStart = 0;
    uint64_t pendingLength = 0;
};

} // namespace

CMidiFileWriter CScore::compile(const std::string& text, const std::string& fileName) {
    CScoreCompiler compiler(fileName);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
        compiler.line(line, ++number);
    // result() refers to a member of the local compiler, so the return value is a copy.
    return compiler.result();
}
