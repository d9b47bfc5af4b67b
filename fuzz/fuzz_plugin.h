// What the fuzz targets share: one plug-in instance driven only through its AEffect record, as a
// host drives it (the entry point is linked in), a reader of the fuzzer's bytes, and the checks
// every target makes: finite output, a bound on the output of any in-range program, and a sane
// program that afterwards sounds as it does in a fresh instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vst/aeffect.h"

// Reads values off the fuzzer's input; past its end every value is 0.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool empty() const { return at >= size; }
    uint8_t byte();
    uint16_t u16();
    uint32_t u32();
    // A float that is often a hostile one (NaN, infinite, huge, denormal, just outside 0..1),
    // otherwise a value in 0..1 or any bit pattern.
    float value();
    // Up to count bytes (fewer at the end of the input).
    std::vector<uint8_t> bytes(size_t count);

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

class CFuzzPlugin {
public:
    static constexpr VstInt32 kMaxBlock = 8192;
    // The bound of a program whose every value is in range: the filters keep their output within
    // +-16 for the mixer's +-2, and the gain (envelope times Volume) reaches 5.
    static constexpr float kOutputBound = 80.0f;

    // Creates the instance through VSTPluginMain and starts it as a host does: effOpen, 44100 Hz,
    // block size 512, resume. Aborts when there is no instance.
    CFuzzPlugin();
    ~CFuzzPlugin();
    CFuzzPlugin(const CFuzzPlugin&) = delete;
    CFuzzPlugin& operator=(const CFuzzPlugin&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setParameter(VstInt32 index, float value);
    float getParameter(VstInt32 index);
    std::vector<uint8_t> getChunk(bool isPreset);
    VstIntPtr setChunk(std::vector<uint8_t> data, bool isPreset);
    // One MIDI event list for the next block.
    void sendMidi(const std::vector<VstMidiEvent>& events);
    void noteOn(int key, int velocity);
    void noteOff(int key);

    // Renders frames (0..kMaxBlock) replacing or adding into the outputs and checks every sample
    // written: it must be finite, and within the bound when boundOutput is set.
    void render(VstInt32 frames, bool replacing, bool boundOutput);
    // Sets every parameter to its own reading limited to 0..1 (NaN readings to 0.5), which brings
    // every value of the current program into its range.
    void bringProgramIntoRange();

    const std::vector<float>& left() const { return leftOut; }

private:
    AEffect* effect = nullptr;
    std::vector<float> leftOut;
    std::vector<float> rightOut;
};

// After whatever a target did to it: the plug-in, reset as a host resets it (suspend, 44100 Hz,
// a sane bank, program 0, resume), plays a filtered sawtooth as a fresh instance does (same
// level and period; the oscillator's phase may differ). Aborts otherwise.
void checkSaneProgramAfterwards(CFuzzPlugin& plugin);

// Aborts with a message when a check fails, so that the fuzzer records the input.
void fuzzCheck(bool passed, const char* what);
