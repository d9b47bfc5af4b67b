// The program record: the sound settings of one program and its name. Its bytes are the state
// chunk hosts keep in their projects, so the layout is fixed to the byte (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

struct OscSettings {
    float volume;       // level factor, 0..5
    int32_t coarse;     // semitones, -50..50
    int32_t fine;       // cents, -100..100
    int32_t wave;       // 0 Saw, 1 Pulse, 2 Tri, 3 Sine, 4 Noise
    int32_t pulseWidth; // 0..65536
    uint8_t ring;       // switch byte: any non-zero is on
    uint8_t sync;       // switch byte
    uint8_t padding[2];
};

struct ModSlot {
    int32_t source;      // 0..5
    int32_t destination; // 0..15
    float amount;        // whole number -100..100
    float multiply;      // whole number 0..100
};

struct SynthProgram {
    char name[64];      // NUL-terminated; hosts see at most 24 characters
    float volume;       // output level factor, 0..5
    float panning;      // 0 left .. 1 right
    int32_t coarse;     // semitones, -50..50
    int32_t fine;       // cents, -100..100
    float cutoff;       // Hz, on a grid of 1/1000 of the Nyquist frequency
    float resonance;    // 0..1
    int32_t filterType; // 0 None, 1 Dirty, 2 Moog, 3 Moog2, 4 Ch12db, 5 x0x, 6 8580, 7 Bw24db
    int32_t filterMode; // 0 Low, 1 Band, 2 High, 3 Notch; 0 for the types without modes
    int32_t arpMode;    // -1 off, 0..7 pattern
    int32_t arpSpeed;   // step length, ms, 0..500
    uint8_t glideMode;  // switch byte
    uint8_t padding1[3];
    float glideSpeed; // seconds, 0..5
    float ampAttack;
    float modAttack;
    float ampHold;
    float modHold;
    float ampDecay;
    float modDecay;
    float ampSustain;
    float modSustain;
    float ampRelease;
    float modRelease;
    float lfoSpeed;        // Hz, 0..50
    int32_t lfoWave;       // waveform index 0..4
    int32_t lfoPulseWidth; // 0..65536
    uint8_t lfoTrigger;    // switch byte: restart at note-on
    uint8_t padding2[3];
    OscSettings osc[3];   // "Sync n" is stored in osc[n % 3], one block on from its number
    uint8_t reserved[24]; // carried through chunks unchanged
    ModSlot mod[4];
    float filterParam; // -1..1, read by the x0x filter only
};

constexpr int kNumPrograms = 128;
constexpr int kNumParams = 64;
constexpr int kProgramBytes = 332;
constexpr int kBankBytes = kProgramBytes * kNumPrograms; // 42496

static_assert(sizeof(OscSettings) == 24 && sizeof(ModSlot) == 16, "block layout");
static_assert(sizeof(SynthProgram) == kProgramBytes, "record layout");
static_assert(offsetof(SynthProgram, volume) == 64 && offsetof(SynthProgram, glideMode) == 104 &&
                  offsetof(SynthProgram, glideSpeed) == 108 &&
                  offsetof(SynthProgram, lfoTrigger) == 164 && offsetof(SynthProgram, osc) == 168 &&
                  offsetof(SynthProgram, reserved) == 240 && offsetof(SynthProgram, mod) == 264 &&
                  offsetof(SynthProgram, filterParam) == 328,
              "record field offsets");

#include <bit>
static_assert(std::endian::native == std::endian::little, "the record is little-endian");
