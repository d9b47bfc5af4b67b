#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/plugin/synth_fixture.h"

namespace {

constexpr int kBlock = 256;

// Sends one MIDI event at the start of the next block.
void sendMidi(CTavornVst& synth, int status, int data1, int data2) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    synth.processEvents(&list);
}

// Renders blocks of the left channel, appended to out.
void render(CTavornVst& synth, int blocks, std::vector<float>& out) {
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    for (int b = 0; b < blocks; ++b) {
        synth.processReplacing(nullptr, outputs, kBlock);
        out.insert(out.end(), left.begin(), left.end());
    }
}

// Plays a note over a few blocks, releases it and renders its tail.
std::vector<float> playNote(CTavornVst& synth, int key) {
    std::vector<float> out;
    sendMidi(synth, 0x90, key, 100);
    render(synth, 8, out);
    sendMidi(synth, 0x80, key, 0);
    render(synth, 2, out);
    return out;
}

void writeAt(std::vector<unsigned char>& bytes, size_t offset, const void* value, size_t size) {
    std::memcpy(bytes.data() + offset, value, size);
}

// A bank of seeded random bytes, with every 4-byte field of some records set to extreme
// floats or integers instead.
std::vector<unsigned char> hostileBank(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bank(kBankBytes);
    for (unsigned char& byte : bank) {
        byte = static_cast<unsigned char>(random());
    }
    const float floats[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            -1.0e9f};
    const int32_t ints[] = {INT32_MIN, INT32_MAX, -1, -100000, 1 << 30};
    for (int record = 0; record < kNumPrograms; record += 3) {
        const size_t base = static_cast<size_t>(record) * kProgramBytes;
        for (size_t offset = 64; offset + 4 <= kProgramBytes; offset += 4) {
            if (record % 2 == 0) {
                writeAt(bank, base + offset, &floats[random() % std::size(floats)], 4);
            } else {
                writeAt(bank, base + offset, &ints[random() % std::size(ints)], 4);
            }
        }
    }
    return bank;
}

// Level and pitch of a stretch of a note, neither of which depends on the oscillator's phase.
double rms(const std::vector<float>& samples, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(end - begin));
}

// The lag, in samples, at which the stretch best matches itself shifted.
int periodOf(const std::vector<float>& samples, size_t begin, size_t end) {
    int bestLag = 0;
    double best = -1.0;
    for (int lag = 20; lag <= 400; ++lag) {
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i) {
            sum += double(samples[i]) * samples[i + lag];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

bool allFinite(const std::vector<float>& samples) {
    for (float s : samples) {
        if (!std::isfinite(s)) {
            return false;
        }
    }
    return true;
}

TEST(HostileChunk, RandomAndExtremeRecordsLoadAndRenderWithoutFault) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        CSynthFixture synth;
        synth->resume();
        auto bank = hostileBank(seed);
        synth->setProgram(static_cast<VstInt32>(seed * 19 % kNumPrograms));
        ASSERT_EQ(synth->setChunk(bank.data(), kBankBytes, false), kBankBytes);
        playNote(*synth, 60);

        // Records applied unlimited by a program change, and single-program chunks.
        for (VstInt32 program : {0, 1, 2, 3, 4, 5, 6, 9, 12, 100, 126}) {
            synth->setProgram(program);
            playNote(*synth, 36 + program % 60);
            char text[9];
            for (int index = 0; index < kNumParams; ++index) {
                synth->getParameter(index);
                synth->getParameterDisplay(index, text);
                ASSERT_LE(std::strlen(text), 8u);
            }
            ASSERT_EQ(synth->setChunk(bank.data() + program * kProgramBytes, kProgramBytes, true),
                      kProgramBytes);
            playNote(*synth, 48);
        }
    }
}

TEST(HostileChunk, SaneProgramAfterwardsSoundsAsInAFreshInstance) {
    CSynthFixture fresh;
    // One sawtooth at 440 Hz: its level and period do not depend on where its phase starts.
    fresh.loadChangedBank([](SynthProgram* records) {
        records[127].osc[1].volume = 0.0f;
        records[127].osc[2].volume = 0.0f;
    });
    const SynthProgram sane = fresh.record(127);
    fresh->setProgram(127);
    fresh->resume();
    const auto expected = playNote(*fresh, 69);
    ASSERT_TRUE(allFinite(expected));
    ASSERT_EQ(periodOf(expected, 1024, 1624), 100); // 44100 / 440 = 100.2
    ASSERT_GT(rms(expected, 1024, 1624), 0.05);

    for (uint32_t seed = 11; seed <= 14; ++seed) {
        SCOPED_TRACE(seed);
        CSynthFixture synth;
        synth->resume();
        auto bank = hostileBank(seed);
        std::memcpy(bank.data() + 127 * kProgramBytes, &sane, kProgramBytes);
        ASSERT_EQ(synth->setChunk(bank.data(), kBankBytes, false), kBankBytes);
        playNote(*synth, 60);
        synth->setProgram(seed % 2 == 0 ? 0 : 3);
        playNote(*synth, 72);

        synth->setProgram(127);
        synth->resume();
        const auto played = playNote(*synth, 69);
        ASSERT_TRUE(allFinite(played));
        EXPECT_NEAR(rms(played, 1024, 1624), rms(expected, 1024, 1624),
                    0.02 * rms(expected, 1024, 1624));
        EXPECT_EQ(periodOf(played, 1024, 1624), periodOf(expected, 1024, 1624));
    }
}

// Hostile values from a host's automation reach every side effect (glide and arpeggio lengths,
// envelope times, the LFO, the filter mode, the cutoff ramp) before a note plays.
TEST(HostileParameter, ExtremeNormalisedValuesSetAndRenderWithoutFault) {
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(),
                             1.0e9f,
                             -1.0e9f};
    for (float x : hostile) {
        SCOPED_TRACE(x);
        CSynthFixture synth;
        synth->resume();
        for (int index = 0; index < kNumParams; ++index) {
            synth->setParameter(index, x);
            synth->getParameter(index);
        }
        playNote(*synth, 60);

        // A sane program afterwards plays finite audio again.
        synth->setProgram(1);
        synth->resume();
        const auto played = playNote(*synth, 69);
        EXPECT_TRUE(allFinite(played));
        EXPECT_GT(rms(played, 1024, 1624), 0.05);
    }
}

} // namespace
