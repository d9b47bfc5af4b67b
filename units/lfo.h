// Low-frequency oscillator with a 30-bit phase: rising saw, pulse (low first), triangle, sine and
// a noise step that changes once per period. Reads the fixed tables; rate-dependent only
// through its increment.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "units/noise_register.h"
#include "units/synth_tables.h"
#include "units/vector_lanes.h"

class CLfo {
public:
    enum Wave { kSaw = 0, kPulse = 1, kTri = 2, kSine = 3, kNoise = 4 };
    static constexpr uint32_t kNoiseSeed = noise_register::kSeed;
    static constexpr int kPhaseBits = 30; // one period is 2^30
    static constexpr uint32_t kPhaseMask = (1u << kPhaseBits) - 1;
    static constexpr float kMinSpeed = 0.00001f; // Hz; an increment of 1 at 44100 Hz

    CLfo();

    // Keeps the speed in hertz and re-derives the increment for the new rate.
    void setSampleRate(float rate);
    void setSpeed(float hz);
    void setWave(int value);
    void setPulseWidth(int width);
    void setTrigger(bool on) { trigger = on; }
    void set(int width, bool on, int value, float hz);
    void restart();
    float process();
    // n samples of process() into out, the wave picked once for all of them.
    void render(float* out, int n);
    // n samples of process() whose outputs are not needed; getOutput gives the last one.
    void skip(int n);

    int getPhase() const { return phase; }
    int getIncrement() const { return increment; }
    int getWave() const { return wave; }
    int getPulseWidth() const { return pulseWidth; }
    float getOutput() const { return output; }
    float getSpeed() const { return speed; }
    bool getTrigger() const { return trigger; }

private:
    float waveValue(uint32_t i) const;
    float noiseValue() const;
    // n samples of a wave that reads only the phase: out[k] = value(top 16 bits of the phase
    // k samples on).
    template <typename Value> void renderByPhase(float* out, int n, Value value) const;
    // The phase n samples on, the noise register clocked at every sample that wraps.
    void advance(int n);

    int32_t phase = 0; // 0 .. 2^30 - 1
    int32_t increment = 1;
    int32_t wave = kSaw;
    int32_t pulseWidth = 32768; // 0..65536, against the top 16 phase bits
    float output = 0.0f;
    float speed = 0.05f;
    bool trigger = false;
    uint32_t noiseRegister = kNoiseSeed;
    float sampleRate = 44100.0f;
    const SynthFixedTables* fixed = nullptr;
};

inline float CLfo::waveValue(uint32_t i) const {
    switch (wave) {
    case kSaw:
        return fixed->bipolarRamp[i];
    case kPulse:
        return static_cast<int32_t>(i) < pulseWidth ? -1.0f : 1.0f;
    case kTri:
        return i < 32768 ? fixed->bipolarRamp[2 * i] : fixed->bipolarRamp[131071 - 2 * i];
    case kSine:
        return fixed->sine65536[i];
    case kNoise:
        return noiseValue();
    default:
        return 0.0f;
    }
}

inline float CLfo::noiseValue() const {
    return fixed->bipolarRamp[noise_register::outputByte(noiseRegister) * 256];
}

inline float CLfo::process() {
    const uint32_t i = static_cast<uint32_t>(phase) >> 14;
    const float value = waveValue(i);
    // Unsigned: phase < 2^30 plus an increment below 2^31 cannot overflow.
    uint32_t next = static_cast<uint32_t>(phase) + static_cast<uint32_t>(increment);
    if (next > kPhaseMask) {
        next &= kPhaseMask;
        noiseRegister = noise_register::clock(noiseRegister);
    }
    phase = static_cast<int32_t>(next);
    output = value;
    return value;
}

inline void CLfo::advance(int n) {
    // With an increment below one period each sample wraps at most once, so the n samples come
    // down to one sum; a larger increment wraps (and clocks the register) on every sample.
    const uint32_t step = static_cast<uint32_t>(increment);
    const uint64_t total =
        uint64_t{static_cast<uint32_t>(phase)} + uint64_t{step} * static_cast<uint64_t>(n);
    uint64_t wraps = step <= kPhaseMask ? total >> kPhaseBits : static_cast<uint64_t>(n);
    for (; wraps > 0; --wraps)
        noiseRegister = noise_register::clock(noiseRegister);
    phase = static_cast<int32_t>(total & kPhaseMask);
}

inline void CLfo::skip(int n) {
    if (n <= 0)
        return;
    advance(n - 1); // the last sample runs in full for its output
    process();
}

// Each sample's phase is the first one plus k increments, modulo the period (which divides 2^32).
// Four samples at a time, the four phases in vector lanes.
template <typename Value> inline void CLfo::renderByPhase(float* out, int n, Value value) const {
    const uint32_t first = static_cast<uint32_t>(phase);
    const uint32_t step = static_cast<uint32_t>(increment);
    const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(kPhaseMask));
    CFourLanes::Phases phases = CFourLanes::phases(first, step);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        uint32_t index[4];
        CFourLanes::storeInts(index, CFourLanes::shiftDown(_mm_and_si128(phases, mask), 14));
        phases = CFourLanes::add(phases, 4 * step);
        out[k] = value(index[0]);
        out[k + 1] = value(index[1]);
        out[k + 2] = value(index[2]);
        out[k + 3] = value(index[3]);
    }
    for (; k < n; ++k)
        out[k] = value(((first + static_cast<uint32_t>(k) * step) & kPhaseMask) >> 14);
}

inline void CLfo::render(float* out, int n) {
    if (n <= 0)
        return;
    const float* ramp = fixed->bipolarRamp;
    switch (wave) {
    case kSaw:
        renderByPhase(out, n, [ramp](uint32_t i) { return ramp[i]; });
        break;
    case kPulse: {
        const int32_t width = pulseWidth;
        renderByPhase(
            out, n, [width](uint32_t i) { return static_cast<int32_t>(i) < width ? -1.0f : 1.0f; });
        break;
    }
    case kTri:
        renderByPhase(
            out, n, [ramp](uint32_t i) { return i < 32768 ? ramp[2 * i] : ramp[131071 - 2 * i]; });
        break;
    case kSine: {
        const float* sine = fixed->sine65536;
        renderByPhase(out, n, [sine](uint32_t i) { return sine[i]; });
        break;
    }
    case kNoise: {
        // The value changes only where the phase wraps and clocks the register.
        const uint32_t step = static_cast<uint32_t>(increment);
        uint32_t at = static_cast<uint32_t>(phase);
        float value = noiseValue();
        for (int k = 0; k < n; ++k) {
            out[k] = value;
            uint32_t next = at + step;
            if (next > kPhaseMask) {
                next &= kPhaseMask;
                noiseRegister = noise_register::clock(noiseRegister);
                value = noiseValue();
            }
            at = next;
        }
        phase = static_cast<int32_t>(at);
        output = out[n - 1];
        return;
    }
    default:
        for (int k = 0; k < n; ++k)
            out[k] = 0.0f;
        break;
    }
    advance(n);
    output = out[n - 1];
}
