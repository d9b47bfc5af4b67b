#include "units/synth_tables.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "units/band_limited_synthesis.h"
#include "units/float_convert.h"

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)

// Transcendentals are taken in double and rounded once to float, so every platform's build
// gives the correctly rounded single-precision value.
float sinRounded(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float exp2Rounded(float x) {
    return static_cast<float>(std::pow(2.0, static_cast<double>(x)));
}

std::unique_ptr<SynthFixedTables> buildFixed() {
    auto set = std::unique_ptr<SynthFixedTables>(new SynthFixedTables);
    const float fineStep = kPi * (1.0f / 32768.0f);
    for (int k = 0; k < SynthFixedTables::kFineSize; ++k) {
        const float angle = static_cast<float>(k) * fineStep;
        set->sine65536[k] = sinRounded(angle);
        set->fractionWeight[k] = static_cast<float>(k) * (1.0f / 65536.0f);
        set->bipolarRamp[k] = static_cast<float>(k - 32768) * (1.0f / 32768.0f);
    }
    for (int w = 0; w < SynthFixedTables::kPulseWidthSteps; ++w) {
        const int offset = SynthFixedTables::kPulseWidthSteps - w;
        set->pulseOffsetTable[w] = offset;
        const float share = static_cast<float>(2 * offset) / 4096.0f;
        set->pulseDcTable[w] = 1.0f - share;
    }
    return set;
}

void buildPitchTables(SynthTables& set) {
    for (int c = 0; c < SynthTables::kPitchCount; ++c) {
        const float exponent = static_cast<float>(c) / 1200.0f;
        const float power = exp2Rounded(exponent);
        const float frequency = 6.875f * power;
        set.pitchFrequency[c] = frequency;

        const float scaled = 4096.0f * frequency;
        const float steps = scaled / set.rate;
        const int32_t whole = saturatingTrunc(steps);
        const float fraction = steps - static_cast<float>(whole);
        set.pitchIncrement[c] = whole;
        set.pitchIncrementFraction[c] = saturatingTrunc(fraction * 65536.0f);
        set.pitchBandKey[c] = saturatingTrunc(2.0f * frequency);
    }
}

// One wavetable pair per run of semitones with the same harmonic count below Nyquist; the
// band key map sends every half-hertz key to the pair built for the next semitone up.
void buildWavetables(SynthTables& set) {
    CBandLimitedSynthesis synthesis;
    const float nyquist = set.rate * 0.5f;
    int32_t previousCount = -1;
    int32_t filledKeys = 0; // band keys below this are mapped
    int n = 0;
    float sawScale = 1.0f;
    float parabolaHalf = 1.0f;
    for (int s = 0; s < SynthTables::kSemitoneCount; ++s) {
        const float frequency = set.pitchFrequency[100 * s];
        const int32_t harmonics = saturatingTrunc(nyquist / frequency);
        if (s > 0 && harmonics == previousCount)
            continue;
        previousCount = harmonics;

        float* saw = set.sawTables[n];
        float* parabola = set.parabolaTables[n];
        synthesis.synthesize(harmonics, saw, parabola);
        if (n == 0) {
            // Table 0 has the most harmonics; its peaks set the scale of the whole family.
            float sawPeak = 0.0f;
            float parabolaPeak = 0.0f;
            for (int k = 0; k < SynthTables::kWaveSize; ++k) {
                sawPeak = std::fmax(sawPeak, std::fabs(saw[k]));
                parabolaPeak = std::fmax(parabolaPeak, std::fabs(parabola[k]));
            }
            sawScale = sawPeak > 0.0f ? sawPeak : 1.0f;
            parabolaHalf = parabolaPeak > 0.0f ? parabolaPeak * 0.5f : 1.0f;
        }
        for (int k = 0; k < SynthTables::kWaveSize; ++k) {
            saw[k] = saw[k] / sawScale;
            const float ratio = parabola[k] / parabolaHalf;
            parabola[k] = ratio - 1.0f;
        }

        const int32_t lastKey = saturatingTrunc(2.0f * frequency);
        for (; filledKeys <= lastKey && filledKeys < SynthTables::kBandKeyCount; ++filledKeys)
            set.bandTableIndex[filledKeys] = n;
        ++n;
    }
    set.bandTableCount = n;
    for (; filledKeys < SynthTables::kBandKeyCount; ++filledKeys)
        set.bandTableIndex[filledKeys] = n - 1;
}

} // namespace

const SynthFixedTables& SynthFixedTables::instance() {
    static const std::unique_ptr<SynthFixedTables> set = buildFixed();
    return *set;
}

float SynthTables::usableRate(float sampleRate) {
    if (!(sampleRate == sampleRate))
        return kDefaultRate;
    return sampleRate < kMinRate ? kMinRate : (sampleRate > kMaxRate ? kMaxRate : sampleRate);
}

std::unique_ptr<SynthTables> SynthTables::build(float sampleRate) {
    // Plain new: the arrays are all written below, so zero-filling 5 MB first would be waste.
    auto set = std::unique_ptr<SynthTables>(new SynthTables);
    set->rate = usableRate(sampleRate);
    set->fixedTables = &SynthFixedTables::instance();
    buildPitchTables(*set);
    buildWavetables(*set);
    return set;
}

const SynthTables& SynthTables::forRate(float sampleRate) {
    static std::mutex buildLock;
    static std::vector<std::unique_ptr<const SynthTables>> sets;
    const float rate = usableRate(sampleRate);
    const std::lock_guard<std::mutex> guard(buildLock);
    for (const auto& set : sets) {
        if (set->rate == rate)
            return *set;
    }
    sets.push_back(build(rate));
    return *sets.back();
}
