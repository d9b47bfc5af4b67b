// The settings the voice plays from: every sound setting of a program, as plain values the
// engine can read without knowing how a plug-in stores them. List values are always within
// their lists here. Laid out without padding, so a copy carries nothing but values.
#pragma once

#include <cstdint>

struct OscillatorSettings {
    float volume;       // level factor
    int32_t coarse;     // semitones
    int32_t fine;       // cents
    int32_t wave;       // 0 Saw, 1 Pulse, 2 Tri, 3 Sine, 4 Noise
    int32_t pulseWidth; // 0..65536
};

struct ModulationSlot {
    int32_t source;      // 0 None, 1 Vel., 2 Ctrl 1, 3 MEnv, 4 LFO, 5 MEnv x LFO
    int32_t destination; // 0..15, see ModDestination
    float amount;
    float multiply;
};

struct EnvelopeSettings {
    float attack; // seconds
    float hold;
    float decay;
    float sustain; // level 0..1
    float release;
};

struct EngineSettings {
    static constexpr int kNumOscillators = 3;
    static constexpr int kNumModSlots = 4;

    float volume;
    float panning; // 0 left .. 1 right
    int32_t coarse;
    int32_t fine;
    int32_t filterType; // 0..7, see FilterType
    int32_t filterMode; // 0..3, see FilterMode
    float cutoff;       // Hz, the cutoff last asked for; the voice ramps or jumps to it as told
    float resonance;
    float filterParam;
    int32_t arpMode;  // -1 off, 0..7 pattern
    int32_t arpSpeed; // step length, ms
    float glideSpeed; // seconds
    OscillatorSettings osc[kNumOscillators];
    EnvelopeSettings ampEnvelope;
    EnvelopeSettings modEnvelope;
    float lfoSpeed;  // Hz
    int32_t lfoWave; // 0..4
    int32_t lfoPulseWidth;
    ModulationSlot mod[kNumModSlots];
    bool ring[kNumOscillators]; // oscillator n ring-modulated by the next one
    bool sync[kNumOscillators]; // oscillator n hard-synced to its predecessor
    bool glideMode;
    bool lfoTrigger; // restart the LFO at note-on
};

static_assert(sizeof(EngineSettings) == 4 * 12 + 20 * 3 + 20 * 2 + 4 * 3 + 16 * 4 + 8,
              "no padding between the settings");
