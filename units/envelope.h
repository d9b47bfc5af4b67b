// Attack-hold-decay-sustain-release envelope of straight segments, 0..1. Ramps move full scale
// in their stage's time; a retrigger attacks from the current level.
#pragma once

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

class CEnvelope {
public:
    enum Stage { kIdle = -1, kAttack = 0, kHold = 1, kDecay = 2, kSustain = 3, kRelease = 4 };

    CEnvelope();

    // Keeps the times in seconds and re-derives the sample counts for the new rate.
    void setSampleRate(float rate);
    void setTimes(float attackSeconds, float holdSeconds, float decaySeconds, float sustainLevel,
                  float releaseSeconds);
    void noteOn();
    void noteOff();
    void reset();
    float process();
    // n samples of process(), into out (render) or discarded (skip).
    void render(float* out, int n);
    void skip(int n);
    // render, but where a steady stage holds one level through the n samples, only out[0] is
    // written (the other samples are that level) and true returned.
    bool renderUnlessHeld(float* out, int n);
    // True in a steady stage (sustain, idle): every sample gives one level until a note event.
    bool holds() const;

    int getStage() const { return stage; }
    float getLevel() const { return level; }
    int getAttackSamples() const { return attackSamples; }
    int getHoldSamples() const { return holdSamples; }
    int getDecaySamples() const { return decaySamples; }
    int getReleaseSamples() const { return releaseSamples; }

private:
    // Samples k.. of the stage already entered, while it lasts, with the level kept in a
    // register: the steps process() takes there, without its dispatch. kWrite: into out.
    template <bool kWrite> void runStage(float* out, int& k, int n);
    // The falling stage's samples k.. from level v, v = v - step each, until the stage ends at
    // floor (and goes to endStage) or the run does.
    template <bool kWrite>
    void fall(float* out, int& k, int n, float& v, float floor, int32_t endStage);
    template <bool kWrite> void runSamples(float* out, int n);
    int32_t samplesFor(float seconds) const;
    void deriveCounts();

    float attack = 0.01f;
    float hold = 0.0f;
    float decay = 0.25f;
    float sustain = 0.5f;
    float release = 0.4f;
    int32_t attackSamples = 0;
    int32_t holdSamples = 0;
    int32_t decaySamples = 0;
    int32_t releaseSamples = 0;
    int32_t stage = kIdle;
    int32_t enteredStage = kIdle;
    float step = 0.0f;
    float level = 0.0f;
    int32_t holdCounter = 0;
    int32_t holdLength = 0;
    float sampleRate = 44100.0f;
};

inline float CEnvelope::process() {
    float v = level;
    switch (stage) {
    case kAttack:
        if (enteredStage != kAttack) {
            enteredStage = kAttack;
            if (attackSamples == 0) {
                stage = kHold;
                level = 1.0f;
                return 1.0f;
            }
            step = 1.0f / static_cast<float>(attackSamples);
        }
        v = v + step;
        if (v >= 1.0f) {
            stage = kHold;
            v = 1.0f;
        }
        level = v;
        return v;
    case kHold:
        if (enteredStage != kHold) {
            enteredStage = kHold;
            holdLength = holdSamples;
            holdCounter = 0;
        }
        holdCounter += 1;
        if (holdCounter >= holdLength)
            stage = kDecay;
        level = 1.0f;
        return 1.0f;
    case kDecay:
        if (enteredStage != kDecay) {
            enteredStage = kDecay;
            if (decaySamples == 0) {
                v = sustain;
                stage = kSustain;
                level = v;
                return v;
            }
            step = 1.0f / static_cast<float>(decaySamples);
        }
        v = v - step;
        if (v <= sustain) {
            v = sustain;
            stage = kSustain;
        }
        level = v;
        return v;
    case kSustain:
        v = sustain;
        level = v;
        return v;
    case kRelease:
        if (enteredStage != kRelease) {
            enteredStage = kRelease;
            if (releaseSamples == 0) {
                stage = kIdle;
                level = 0.0f;
                return 0.0f;
            }
            step = 1.0f / static_cast<float>(releaseSamples);
        }
        v = v - step;
        if (v <= 0.0f) {
            v = 0.0f;
            stage = kIdle;
        }
        level = v;
        return v;
    default:
        level = 0.0f;
        return 0.0f;
    }
}

// Sustain and idle (and any other stage) repeat their level without moving it or the stage.
inline bool CEnvelope::holds() const {
    return stage != kAttack && stage != kHold && stage != kDecay && stage != kRelease;
}

// Four samples of a falling stage at once. Within the binade [b, 2b) of a level v, whose levels
// lie u = b / 2^23 apart, v - step rounds to v less the step rounded to a multiple of u: the same
// fall D for every level of the binade while v - step stays in it, unless the step lies halfway
// between two multiples (round-half-even then alternates with the level's last bit). D is
// v - (v - step), exact; the levels v - u and v agree on it exactly where there is no tie. Then
// lane i is v - i * D, each product and difference exact, as long as the fourth is at least
// 2u above b (so that every step of the four, and the one from v - u, ends in the binade).
struct CFallingFours {
    bool valid = false;
    float bound = 0.0f; // the lowest fourth lane the fall holds for
    __m128 falls;       // D, 2D, 3D, 4D
    float fourFalls = 0.0f;

    CFallingFours(float v, float step) {
        if (!(v >= 0x1p-100f)) // far above the denormals, so that u is a normal float
            return;
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        const uint32_t binadeBits = bits & 0x7F800000u;
        float b = 0.0f;
        std::memcpy(&b, &binadeBits, sizeof b);
        const float u = b * 0x1p-23f;
        const float fall = v - (v - step);
        const float below = v - u;
        if (fall != below - (below - step))
            return;
        valid = true;
        bound = b + 2.0f * u;
        falls = _mm_setr_ps(fall, 2.0f * fall, 3.0f * fall, 4.0f * fall);
        fourFalls = 4.0f * fall;
    }
};

template <bool kWrite>
inline void CEnvelope::fall(float* out, int& k, int n, float& v, float floor, int32_t endStage) {
    const int32_t falling = stage;
    while (k < n && stage == falling) {
        if (k + 4 <= n) {
            const CFallingFours fours(v, step);
            if (fours.valid) {
                for (; k + 4 <= n; k += 4) {
                    const float fourth = v - fours.fourFalls;
                    if (!(fourth >= fours.bound && fourth > floor))
                        break;
                    if constexpr (kWrite)
                        _mm_storeu_ps(out + k, _mm_sub_ps(_mm_set1_ps(v), fours.falls));
                    v = fourth;
                }
                if (k == n)
                    break;
            }
        }
        // One step: into the next binade, at a tie, at the end of the stage or of the run.
        v = v - step;
        if (v <= floor) {
            v = floor;
            stage = endStage;
        }
        if constexpr (kWrite)
            out[k] = v;
        ++k;
    }
}

template <bool kWrite> inline void CEnvelope::runStage(float* out, int& k, int n) {
    float v = level;
    switch (stage) {
    case kAttack:
        for (; k < n && stage == kAttack; ++k) {
            v = v + step;
            if (v >= 1.0f) {
                stage = kHold;
                v = 1.0f;
            }
            if constexpr (kWrite)
                out[k] = v;
        }
        break;
    case kHold:
        for (; k < n && stage == kHold; ++k) {
            holdCounter += 1;
            if (holdCounter >= holdLength)
                stage = kDecay;
            if constexpr (kWrite)
                out[k] = 1.0f;
        }
        v = 1.0f;
        break;
    case kDecay:
        fall<kWrite>(out, k, n, v, sustain, kSustain);
        break;
    case kRelease:
        fall<kWrite>(out, k, n, v, 0.0f, kIdle);
        break;
    default:
        return;
    }
    level = v;
}

// A stage's first sample goes through process(), which sets the stage up; the rest of the
// stage runs in runStage; a steady stage repeats one value.
template <bool kWrite> inline void CEnvelope::runSamples(float* out, int n) {
    int k = 0;
    while (k < n && !holds()) {
        if (enteredStage != stage) {
            const float v = process();
            if constexpr (kWrite)
                out[k] = v;
            ++k;
        } else {
            runStage<kWrite>(out, k, n);
        }
    }
    if (k == n)
        return;
    const float v = process();
    if constexpr (kWrite)
        for (; k < n; ++k)
            out[k] = v;
}

inline void CEnvelope::render(float* out, int n) {
    runSamples<true>(out, n);
}

inline bool CEnvelope::renderUnlessHeld(float* out, int n) {
    if (!holds()) {
        runSamples<true>(out, n);
        return false;
    }
    out[0] = process(); // what runSamples repeats over a steady stage
    return true;
}

inline void CEnvelope::skip(int n) {
    runSamples<false>(nullptr, n);
}
