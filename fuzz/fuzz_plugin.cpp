/*
 * Turns fuzzer bytes into numbers, passes calls to a plug-in through the function pointers of its
 * AEffect record, and aborts the process when a sample or the closing comparison is wrong. Notes
 * go out as event lists through dispatch and act in a later render, which overwrites the output
 * buffers, so whoever needs a block copies it before the next one. The closing comparison makes
 * its reference bank and reference recording once per process, each from a temporary instance, and
 * reuses them for later calls.
 */
#include "fuzz/fuzz_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host);

namespace {

constexpr float kRate = 44100.0f;
constexpr VstInt32 kHostBlock = 512;
constexpr int kNumParams = 64;

// Tells the plug-in that the host speaks VST 2.4 (2400); every other request gets 0, and ptr is
// never written.
VstIntPtr VSTCALLBACK hostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/,
                                   VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Sixteen entries, so the 64 kinds that value() sends here pick each one equally often, four kinds
// apiece.
const float kHostileValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::signaling_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    1e30f,
    -1e30f,
    std::numeric_limits<float>::denorm_min(),
    -0.0f,
    1.0000001f,
    -1e-7f,
    2.0f,
    -1.0f,
    0.5f,
};

} // namespace

void fuzzCheck(bool passed, const char* what) {
    if (passed)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// at stops at size and never passes it, which keeps size - at in bytes() from wrapping around.
uint8_t CFuzzInput::byte() {
    return at < size ? data[at++] : 0;
}

uint16_t CFuzzInput::u16() {
    return static_cast<uint16_t>(byte() | (byte() << 8));
}

uint32_t CFuzzInput::u32() {
    return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16);
}

// Of the 256 kinds, 64 take a table entry, 160 a value in 0..1 and 32 a raw bit pattern. Kind 17
// gives entry 17 % 16 = 1, the negated NaN. Once the input has run out the kind reads 0, so the
// result is entry 0, a NaN.
float CFuzzInput::value() {
    const uint8_t kind = byte();
    if (kind < 64)
        return kHostileValues[kind % std::size(kHostileValues)];
    // Dividing by 65535 rather than 65536 makes both ends reachable: 0 gives 0 and 65535 gives
    // exactly 1.
    if (kind < 224)
        return static_cast<float>(u16()) / 65535.0f;
    float raw = 0.0f;
    const uint32_t bits = u32();
    std::memcpy(&raw, &bits, sizeof raw);
    return raw;
}

std::vector<uint8_t> CFuzzInput::bytes(size_t count) {
    // Compared with what is left instead of adding count to at, so a huge count cannot overflow.
    const size_t taken = count < size - at ? count : size - at;
    std::vector<uint8_t> out(data + at, data + at + taken);
    at += taken;
    return out;
}

// The plug-in is told blocks of 512 while the buffers hold kMaxBlock frames, so render() can also
// ask for blocks longer than announced. Rate and block size are set before the resume.
CFuzzPlugin::CFuzzPlugin() : leftOut(kMaxBlock), rightOut(kMaxBlock) {
    effect = VSTPluginMain(hostCallback);
    fuzzCheck(effect != nullptr && effect->magic == kEffectMagic, "the entry point gives a record");
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
    dispatch(effSetBlockSize, 0, kHostBlock);
    dispatch(effMainsChanged, 0, 1);
}

// effClose comes last because the record must not be used after it.
CFuzzPlugin::~CFuzzPlugin() {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

VstIntPtr CFuzzPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void CFuzzPlugin::setParameter(VstInt32 index, float value) {
    effect->setParameter(effect, index, value);
}

float CFuzzPlugin::getParameter(VstInt32 index) {
    return effect->getParameter(effect, index);
}

// The plug-in stores the address of its own memory in data; the bytes are copied out so that the
// result does not depend on how long that memory stays valid. A null pointer or a size of 0 or
// less gives an empty vector.
std::vector<uint8_t> CFuzzPlugin::getChunk(bool isPreset) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Taken by value, so the plug-in gets writable bytes that are the caller's copy and last only for
// this call.
VstIntPtr CFuzzPlugin::setChunk(std::vector<uint8_t> data, bool isPreset) {
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(data.size()),
                    data.empty() ? nullptr : data.data());
}

void CFuzzPlugin::sendMidi(const std::vector<VstMidiEvent>& events) {
    // Raw bytes sized for the header plus one pointer per event. The list is freed on return
    // although the events act in a later block, so the plug-in has to copy them during the
    // dispatch.
    std::vector<uint8_t> list(sizeof(VstEvents) + events.size() * sizeof(VstEvent*), 0);
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = static_cast<VstInt32>(events.size());
    VstEvent** pointers = header->events; // as many as there are events, past the declared two
    for (size_t i = 0; i < events.size(); ++i)
        pointers[i] = reinterpret_cast<VstEvent*>(const_cast<VstMidiEvent*>(&events[i]));
    dispatch(effProcessEvents, 0, 0, header);
}

// 0x90 is note-on for the first MIDI channel; by MIDI convention velocity 0 releases the key
// instead.
void CFuzzPlugin::noteOn(int key, int velocity) {
    sendMidi({vstMidiEvent(0x90, key, velocity)});
}

void CFuzzPlugin::noteOff(int key) {
    sendMidi({vstMidiEvent(0x80, key, 0)});
}

void CFuzzPlugin::render(VstInt32 frames, bool replacing, bool boundOutput) {
    fuzzCheck(frames >= 0 && frames <= kMaxBlock, "a block the buffers hold");
    float* outputs[2] = {leftOut.data(), rightOut.data()};
    if (!replacing) {
        // A host clears its buffers before the accumulating call; a sample left from the last
        // block would otherwise add up.
        std::fill(leftOut.begin(), leftOut.end(), 0.0f);
        std::fill(rightOut.begin(), rightOut.end(), 0.0f);
        effect->process(effect, nullptr, outputs, frames);
    } else {
        // Nothing is cleared here: a frame the plug-in fails to write keeps the sample of an
        // earlier block.
        effect->processReplacing(effect, nullptr, outputs, frames);
    }
    for (VstInt32 i = 0; i < frames; ++i) {
        for (const float sample : {leftOut[i], rightOut[i]}) {
            fuzzCheck(std::isfinite(sample), "every sample is finite");
            // Finiteness is required of every block, the bound only where the caller knows the
            // program is in range; exactly 80 still passes.
            if (boundOutput && !(std::fabs(sample) <= kOutputBound)) {
                std::fprintf(stderr, "sample %d of %d is %g\n", i, frames, double(sample));
                fuzzCheck(false, "an in-range program stays within the output bound");
            }
        }
    }
}

void CFuzzPlugin::bringProgramIntoRange() {
    for (VstInt32 index = 0; index < kNumParams; ++index) {
        const float reading = getParameter(index);
        // NaN needs its own case because fmax returns the operand that is a number, which would
        // turn it into 0. Otherwise -0.1 becomes 0 and infinity becomes 1.
        const float limited =
            std::isnan(reading) ? 0.5f : std::fmin(std::fmax(reading, 0.0f), 1.0f);
        setParameter(index, limited);
    }
}

namespace {

constexpr int kSaneKey = 69; // 440 Hz: a period of 100.2 samples at 44100 Hz
constexpr VstInt32 kSaneFrames = 4096;
constexpr VstInt32 kMeasureFrom = 2048; // the attack and the filter have settled
// 15 periods, so that the level does not depend on the phase; with the longest lag the window
// still lies within the render.
constexpr int kMeasureLength = 1503;

// The default bank with program 0 made one sawtooth through a resonant Moog low-pass: its level
// and period do not depend on where the oscillator's phase starts.
const std::vector<uint8_t>& saneBank() {
    // The temporary instance is closed when the lambda returns; only the bank's bytes are kept.
    static const std::vector<uint8_t> bank = [] {
        CFuzzPlugin fresh;
        fresh.setParameter(23, 0.0f); // "Volume 2"
        fresh.setParameter(30, 0.0f); // "Volume 3"
        fresh.setParameter(4, 0.25f); // "F.Type" Moog
        fresh.setParameter(6, 0.2f);  // "Cutoff"
        fresh.setParameter(7, 0.5f);  // "Q"
        return fresh.getChunk(false);
    }();
    return bank;
}

std::vector<float> playSaneNote(CFuzzPlugin& plugin) {
    std::vector<float> out;
    plugin.noteOn(kSaneKey, 100);
    // Eight blocks of 512 make the 4096 samples, from the left channel only.
    for (VstInt32 done = 0; done < kSaneFrames; done += kHostBlock) {
        plugin.render(kHostBlock, true, true);
        out.insert(out.end(), plugin.left().begin(), plugin.left().begin() + kHostBlock);
    }
    // The note-off acts in the next block, so one more is rendered; it is checked but not
    // recorded.
    plugin.noteOff(kSaneKey);
    plugin.render(kHostBlock, true, true);
    return out;
}

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (int i = kMeasureFrom; i < kMeasureFrom + kMeasureLength; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / kMeasureLength);
}

// The lag, in samples, at which the measured stretch best matches itself shifted.
int period(const std::vector<float>& samples) {
    int bestLag = 0;
    double best = -1.0;
    // The highest index read is 2048 + 1502 + 400 = 3950, inside the 4096 samples. Silence sums to
    // 0 at every lag and yields the first, 20, since only a larger sum replaces the best.
    for (int lag = 20; lag <= 400; ++lag) {
        double sum = 0.0;
        for (int i = kMeasureFrom; i < kMeasureFrom + kMeasureLength; ++i)
            sum += double(samples[i]) * samples[i + lag];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

void loadSaneBank(CFuzzPlugin& plugin) {
    // The plug-in must report the whole bank as taken; any other result aborts.
    fuzzCheck(plugin.setChunk(saneBank(), false) == static_cast<VstIntPtr>(saneBank().size()),
              "the sane bank loads");
    plugin.dispatch(effSetProgram, 0, 0);
}

} // namespace

void checkSaneProgramAfterwards(CFuzzPlugin& plugin) {
    static const std::vector<float> expected = [] {
        CFuzzPlugin fresh;
        loadSaneBank(fresh);
        return playSaneNote(fresh);
    }();
    // Events the target sent last act in this block, before the reset.
    plugin.render(kHostBlock, true, false);
    // The target may have changed rate and block size, so both are set again while suspended, and
    // the bank is in place before the resume.
    plugin.dispatch(effMainsChanged, 0, 0);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
    plugin.dispatch(effSetBlockSize, 0, kHostBlock);
    loadSaneBank(plugin);
    plugin.dispatch(effMainsChanged, 0, 1);
    const std::vector<float> played = playSaneNote(plugin);
    const double level = rms(played);
    const double expectedLevel = rms(expected);
    // Written as a negated <= so that a NaN level fails too. A fresh level of 0.5 accepts 0.49 to
    // 0.51, while the periods must be equal.
    if (!(std::fabs(level - expectedLevel) <= 0.02 * expectedLevel) ||
        period(played) != period(expected)) {
        std::fprintf(stderr, "level %g (fresh %g), period %d (fresh %d)\n", level, expectedLevel,
                     period(played), period(expected));
        fuzzCheck(false, "a sane program afterwards sounds as in a fresh instance");
    }
}
