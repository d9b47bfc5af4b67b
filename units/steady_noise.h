// The noise wave of an oscillator at a fixed step below one period: each sample gives the
// register's output byte, then the phase moves on by the step, and a step that wraps the phase
// clocks the register. The value holds from one wrap to the next, so at most pitches a group of
// four samples is one value, which takes a test instead of four table reads.
#pragma once

#include "units/noise_register.h"

#include <cstdint>

#include <emmintrin.h>

class CSteadyNoise {
public:
    static constexpr uint32_t kPeriod = uint32_t{1} << 28; // the 12.16 phase's period

    CSteadyNoise() = default;

    // values: the bipolar ramp, read at the output byte times 256; register, phase and step as
    // the oscillator holds them before the run's first sample.
    CSteadyNoise(const float* values, uint32_t noiseRegister, uint32_t phase, uint32_t step)
        : values(values), noiseRegister(noiseRegister), phase(phase), step(step),
          value(valueOf(noiseRegister)) {}

    float next() {
        const float out = value;
        phase += step;
        if (phase >= kPeriod) {
            phase -= kPeriod;
            noiseRegister = noise_register::clock(noiseRegister);
            value = valueOf(noiseRegister);
        }
        return out;
    }

    // The next four samples; where none of their steps wraps (the phase, below a period, and four
    // steps below a period each fit 32 bits), the value they all hold.
    __m128 nextFour() {
        if (phase + 4 * step < kPeriod) {
            phase += 4 * step;
            return _mm_set1_ps(value);
        }
        const float a = next();
        const float b = next();
        const float c = next();
        const float d = next();
        return _mm_setr_ps(a, b, c, d);
    }

    void render(float* out, int n) {
        int k = 0;
        for (; k + 4 <= n; k += 4)
            _mm_storeu_ps(out + k, nextFour());
        for (; k < n; ++k)
            out[k] = next();
    }

private:
    float valueOf(uint32_t r) const { return values[noise_register::outputByte(r) * 256]; }

    const float* values = nullptr;
    uint32_t noiseRegister = 0;
    uint32_t phase = 0;
    uint32_t step = 0;
    float value = 0.0f;
};
