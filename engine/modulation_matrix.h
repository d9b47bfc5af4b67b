// The four-slot modulation matrix: each slot scales one source and adds it to one per-sample
// working value, which is bounded right after that slot. The settings are never changed.
#pragma once

#include "engine/engine_settings.h"
#include "units/clamp.h"
#include "units/float_convert.h"

#include <cmath>
#include <cstdint>

// Source numbers; 0 is "None".
enum ModSource : int32_t {
    kSourceNone = 0,
    kSourceVelocity = 1,
    kSourceCtrl1 = 2,
    kSourceModEnvelope = 3,
    kSourceLfo = 4,
    kSourceLfoTimesEnvelope = 5,
    kNumModSources = 6,
};

enum ModDestination : int32_t {
    kDestVolume = 0,
    kDestPanning,
    kDestCutoff,
    kDestResonance,
    kDestPitch,
    kDestOscVolume1,
    kDestOscVolume2,
    kDestOscVolume3,
    kDestPitch1,
    kDestPitch2,
    kDestPitch3,
    kDestPulseWidth1,
    kDestPulseWidth2,
    kDestPulseWidth3,
    kDestLfoSpeed,
    kDestFilterParam,
    kNumModDestinations,
};

// The loop's working copies for one sample. Pitches and pulse widths are 64-bit so that no sum
// of contributions can overflow; they are clamped before they reach a unit.
struct ModWorkingValues {
    float volume;
    float panning;
    float cutoff;
    float resonance;
    float filterParam;
    int64_t fine;
    float oscVolume[3];
    int64_t pitch[3];
    int64_t pulseWidth[3];
    bool pulseWidthSet[3];
    float lfoSpeed;
    bool lfoSpeedSet;
};

// The working values of a run of up to kMaxRun samples that the slots can move, lane by lane.
// cutoff, resonance and filterParam are the first sample's: the filter takes its coefficients
// there only. pitch[j] is what the slots add to oscillator j (its own slots and the common
// "Pitch" ones); pulseWidth[j] holds values only where pulseWidthSet[j], from pulseWidthBase[j].
// Pitches and pulse widths are 32-bit: a run takes the slots over arrays only where
// CModulationMatrix::stepsFitIn32Bits holds.
template <int kMaxRun> struct ModRunValues {
    float volume[kMaxRun];
    float panning[kMaxRun];
    float oscVolume[3][kMaxRun];
    float cutoff;
    float resonance;
    float filterParam;
    int32_t pitch[3][kMaxRun];
    int32_t pulseWidth[3][kMaxRun];
    int32_t pulseWidthBase[3];
    bool pulseWidthSet[3];
};

// A source or destination number as one bit of a set.
constexpr uint32_t modulationBit(int32_t n) {
    return 1u << n;
}

// The matrix of one set of settings: its four slots, read where they are.
class CModulationMatrix {
public:
    using Slots = ModulationSlot[EngineSettings::kNumModSlots];

    // Takes in, in one pass, which sources the slots read and what they move.
    explicit CModulationMatrix(const Slots& slots);

    // True when any slot has a source, so the voice can skip the matrix otherwise.
    bool active() const { return sourcesRead != 0; }

    // True when every slot with a source acts on the cutoff, the resonance or the filter
    // parameter, which reach the filter only at its coefficient updates.
    bool actsOnlyOnFilterCoefficients() const {
        return (destinationsMoved & ~kFilterCoefficients) == 0;
    }

    // True when no slot with a source moves the cutoff, the resonance or the filter parameter.
    bool leavesFilterCoefficientsAlone() const {
        return (destinationsMoved & kFilterCoefficients) == 0;
    }

    // True when every slot whose source moves (is not in the set held) acts on the filter
    // coefficients: a slot whose source holds through a run gives every sample the same value.
    bool actsOnlyOnFilterCoefficientsBut(uint32_t held) const;

    // True when no slot with a source moves a pitch or a pulse width.
    bool leavesOscillatorsAlone() const {
        return (destinationsMoved & (kPitches | kPulseWidths)) == 0;
    }

    // True when no slot with a source moves the volume, the panning or an oscillator's volume.
    bool leavesLevelsAlone() const { return (destinationsMoved & kLevels) == 0; }

    // True when a slot with a source moves the pitch of oscillator j (0 .. 2) alone.
    bool movesOwnPitchOf(int j) const {
        return (destinationsMoved & modulationBit(kDestPitch1 + j)) != 0;
    }

    // True when a slot with a source moves the pitch of all three oscillators.
    bool movesCommonPitch() const { return (destinationsMoved & modulationBit(kDestPitch)) != 0; }

    // True when a slot with a source moves the LFO speed, so the LFO's next sample depends on
    // the matrix.
    bool movesLfoSpeed() const { return (destinationsMoved & modulationBit(kDestLfoSpeed)) != 0; }

    // True when a slot reads source (kSourceVelocity .. kSourceLfoTimesEnvelope).
    bool reads(ModSource source) const { return (sourcesRead & modulationBit(source)) != 0; }

    // True when every sum of rounded steps the slots give a pitch or a pulse width (from
    // widthBases[j] for oscillator j) fits in 32 bits, for sources within sourceBounds
    // (magnitudes): each slot that moves one adds at most 2^28, four of them at most 2^30, to a
    // base below 2^30 in magnitude. NaN and infinite bounds do not fit.
    bool stepsFitIn32Bits(const float (&sourceBounds)[kNumModSources],
                          const int32_t (&widthBases)[3]) const;

    // Adds every slot's contribution to w; sources[s] is the value of source s in this sample
    // (index 0 unused).
    void apply(const float (&sources)[kNumModSources], float nyquist, ModWorkingValues& w) const;

    // The LFO speed apply gives for one sample's sources (apply's lfoSpeed from base).
    float lfoSpeed(const float (&sources)[kNumModSources], float base) const;

    // apply over n samples of a run whose steps fit in 32 bits, but for the LFO speed (see
    // lfoSpeed): slot after slot, each over every sample, with the operations apply takes in that
    // sample. sources[s][k] is source s in sample k; r holds the values before the slots
    // (pitch 0).
    template <int kMaxRun>
    void applyOverRun(const float* const (&sources)[kNumModSources], float nyquist,
                      ModRunValues<kMaxRun>& r, int n) const;

private:
    // Destinations as bits; a number beyond them counts as kDestOther.
    static constexpr int32_t kDestOther = kNumModDestinations;
    static constexpr uint32_t kFilterCoefficients = modulationBit(kDestCutoff) |
                                                    modulationBit(kDestResonance) |
                                                    modulationBit(kDestFilterParam);
    static constexpr uint32_t kPitches = modulationBit(kDestPitch) | modulationBit(kDestPitch1) |
                                         modulationBit(kDestPitch2) | modulationBit(kDestPitch3);
    static constexpr uint32_t kPulseWidths = modulationBit(kDestPulseWidth1) |
                                             modulationBit(kDestPulseWidth2) |
                                             modulationBit(kDestPulseWidth3);
    static constexpr uint32_t kLevels =
        modulationBit(kDestVolume) | modulationBit(kDestPanning) | modulationBit(kDestOscVolume1) |
        modulationBit(kDestOscVolume2) | modulationBit(kDestOscVolume3);
    static constexpr float kLevelScale = 0.001f;
    static constexpr float kPulseWidthScale = 6.5536f; // amount 100 x multiply 100 spans 65536

    const Slots& slots;
    uint32_t sourcesRead = 0;       // bit s: a slot reads source s
    uint32_t destinationsMoved = 0; // bit d: a slot with a source moves destination d
};

inline CModulationMatrix::CModulationMatrix(const Slots& slots) : slots(slots) {
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        if (source < kSourceVelocity || source >= kNumModSources)
            continue;
        const int32_t d = slot.destination;
        sourcesRead |= modulationBit(source);
        destinationsMoved |= modulationBit(d >= 0 && d < kNumModDestinations ? d : kDestOther);
    }
}

inline bool CModulationMatrix::actsOnlyOnFilterCoefficientsBut(uint32_t held) const {
    if (actsOnlyOnFilterCoefficients())
        return true;
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        if (source < kSourceVelocity || source >= kNumModSources ||
            (held & modulationBit(source)) != 0)
            continue;
        const int32_t d = slot.destination;
        if (d < 0 || d >= kNumModDestinations || (modulationBit(d) & kFilterCoefficients) == 0)
            return false;
    }
    return true;
}

inline bool CModulationMatrix::stepsFitIn32Bits(const float (&sourceBounds)[kNumModSources],
                                                const int32_t (&widthBases)[3]) const {
    constexpr float kMaxStep = 268435456.0f; // 2^28
    constexpr int32_t kMaxBase = 1073741823; // 2^30 - 1
    if (leavesOscillatorsAlone())
        return true;
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        const int32_t d = slot.destination;
        const bool pitch = d == kDestPitch || (d >= kDestPitch1 && d <= kDestPitch3);
        const bool width = d >= kDestPulseWidth1 && d <= kDestPulseWidth3;
        if (source < kSourceVelocity || source >= kNumModSources || !(pitch || width))
            continue;
        // Rounding is monotonic, so a source within its bound gives a value within this one.
        float bound = sourceBounds[source] * std::fabs(slot.amount);
        bound = bound * std::fabs(slot.multiply);
        if (width) {
            const int32_t base = widthBases[d - kDestPulseWidth1];
            if (base > kMaxBase || base < -kMaxBase)
                return false;
            bound = bound * kPulseWidthScale;
        }
        if (!(bound <= kMaxStep))
            return false;
    }
    return true;
}

inline void CModulationMatrix::apply(const float (&sources)[kNumModSources], float nyquist,
                                     ModWorkingValues& w) const {
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        if (source < kSourceVelocity || source >= kNumModSources)
            continue;
        float value = sources[source] * slot.amount;
        value = value * slot.multiply;
        const int32_t destination = slot.destination;
        switch (destination) {
        case kDestVolume:
            w.volume = clampToRange(w.volume + value * kLevelScale, 0.0f, 10.0f);
            break;
        case kDestPanning:
            w.panning = clampToRange(w.panning + value * kLevelScale, 0.0f, 1.0f);
            break;
        case kDestCutoff:
            w.cutoff = clampToRange(w.cutoff + value, 0.0f, nyquist);
            break;
        case kDestResonance:
            w.resonance = clampToRange(w.resonance + value * kLevelScale, 0.0f, 1.0f);
            break;
        case kDestPitch:
            w.fine += roundToInt32(value);
            break;
        case kDestOscVolume1:
        case kDestOscVolume2:
        case kDestOscVolume3: {
            float& v = w.oscVolume[destination - kDestOscVolume1];
            v = clampToRange(v + value * kLevelScale, 0.0f, 10.0f);
            break;
        }
        case kDestPitch1:
        case kDestPitch2:
        case kDestPitch3:
            w.pitch[destination - kDestPitch1] += roundToInt32(value);
            break;
        case kDestPulseWidth1:
        case kDestPulseWidth2:
        case kDestPulseWidth3: {
            const int32_t j = destination - kDestPulseWidth1;
            const float scaled = value * kPulseWidthScale;
            w.pulseWidth[j] += roundToInt32(scaled);
            w.pulseWidthSet[j] = true;
            break;
        }
        case kDestLfoSpeed:
            w.lfoSpeed = w.lfoSpeed + value;
            w.lfoSpeedSet = true;
            break;
        case kDestFilterParam:
            w.filterParam = clampToRange(w.filterParam + value * kLevelScale, -1.0f, 1.0f);
            break;
        default:
            break;
        }
    }
}

inline float CModulationMatrix::lfoSpeed(const float (&sources)[kNumModSources], float base) const {
    float speed = base;
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        if (source < kSourceVelocity || source >= kNumModSources ||
            slot.destination != kDestLfoSpeed)
            continue;
        float value = sources[source] * slot.amount;
        value = value * slot.multiply;
        speed = speed + value;
    }
    return speed;
}

template <int kMaxRun>
void CModulationMatrix::applyOverRun(const float* const (&sources)[kNumModSources], float nyquist,
                                     ModRunValues<kMaxRun>& r, int n) const {
    for (const ModulationSlot& slot : slots) {
        const int32_t source = slot.source;
        if (source < kSourceVelocity || source >= kNumModSources)
            continue;
        const float* in = sources[source];
        const float amount = slot.amount;
        const float multiply = slot.multiply;
        auto valueAt = [&](int k) {
            float value = in[k] * amount;
            value = value * multiply;
            return value;
        };
        auto moveLevels = [&](float* level, float lo, float hi) {
            for (int k = 0; k < n; ++k)
                level[k] = clampToRange(level[k] + valueAt(k) * kLevelScale, lo, hi);
        };
        // Each sample's value (times scale when scaled) rounded into a step and added to each of
        // the count arrays in to (to base instead, when from is null); four samples at a time,
        // each lane with the scalar operations.
        auto addSteps = [&](int32_t* const* to, int count, bool scaled, float scale,
                            const int32_t* from) {
            int k = 0;
            for (; k + 4 <= n; k += 4) {
                __m128 value = _mm_mul_ps(_mm_loadu_ps(in + k), _mm_set1_ps(amount));
                value = _mm_mul_ps(value, _mm_set1_ps(multiply));
                if (scaled)
                    value = _mm_mul_ps(value, _mm_set1_ps(scale));
                const __m128i steps = roundToInt32(value);
                for (int t = 0; t < count; ++t) {
                    __m128i* at = reinterpret_cast<__m128i*>(to[t] + k);
                    const __m128i before =
                        from == nullptr ? _mm_loadu_si128(at) : _mm_set1_epi32(*from);
                    _mm_storeu_si128(at, _mm_add_epi32(before, steps));
                }
            }
            for (; k < n; ++k) {
                const int32_t step = roundToInt32(scaled ? valueAt(k) * scale : valueAt(k));
                for (int t = 0; t < count; ++t)
                    to[t][k] = (from == nullptr ? to[t][k] : *from) + step;
            }
        };
        const int32_t destination = slot.destination;
        switch (destination) {
        case kDestVolume:
            moveLevels(r.volume, 0.0f, 10.0f);
            break;
        case kDestPanning:
            moveLevels(r.panning, 0.0f, 1.0f);
            break;
        case kDestCutoff:
            r.cutoff = clampToRange(r.cutoff + valueAt(0), 0.0f, nyquist);
            break;
        case kDestResonance:
            r.resonance = clampToRange(r.resonance + valueAt(0) * kLevelScale, 0.0f, 1.0f);
            break;
        case kDestPitch: {
            int32_t* const every[] = {r.pitch[0], r.pitch[1], r.pitch[2]};
            addSteps(every, 3, false, 1.0f, nullptr);
            break;
        }
        case kDestOscVolume1:
        case kDestOscVolume2:
        case kDestOscVolume3:
            moveLevels(r.oscVolume[destination - kDestOscVolume1], 0.0f, 10.0f);
            break;
        case kDestPitch1:
        case kDestPitch2:
        case kDestPitch3: {
            int32_t* const one[] = {r.pitch[destination - kDestPitch1]};
            addSteps(one, 1, false, 1.0f, nullptr);
            break;
        }
        case kDestPulseWidth1:
        case kDestPulseWidth2:
        case kDestPulseWidth3: {
            const int32_t j = destination - kDestPulseWidth1;
            int32_t* const width[] = {r.pulseWidth[j]};
            addSteps(width, 1, true, kPulseWidthScale,
                     r.pulseWidthSet[j] ? nullptr : &r.pulseWidthBase[j]);
            r.pulseWidthSet[j] = true;
            break;
        }
        case kDestFilterParam:
            r.filterParam = clampToRange(r.filterParam + valueAt(0) * kLevelScale, -1.0f, 1.0f);
            break;
        default:
            break;
        }
    }
}
