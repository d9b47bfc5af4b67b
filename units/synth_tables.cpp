#include "units/synth_tables.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "units/band_limited_synthesis.h"
#include "units/float_convert.h"
#include "units/huge_pages.h"
#include "units/rounded_trig.h"
#include "units/wide_vectors.h"

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)

// Transcendentals are taken in double and rounded once to float, so every platform's build
// gives the correctly rounded single-precision value.
double powerOfTwo(double x) {
    return std::pow(2.0, x);
}

// 2^(c / 1200) for the cents c = first .. first + count - 1 (each exponent rounded to float), in
// one vector loop: 2^k e^r, k the integer nearest the exponent and r = (exponent - k) ln 2, so
// |r| <= 0.35 and the series is within 1e-15 of e^r relative to it (r within 1e-16 of its value,
// 2^k exact).
TAVORN_WIDE_VECTORS void centPowersOver(int first, int count, double* __restrict powers) {
    constexpr double kLn2 = 0.69314718055994530942;
    for (int k = 0; k < count; ++k) {
        const double exponent = static_cast<float>(first + k) / 1200.0f;
        const int whole = static_cast<int>(exponent + 0.5);
        const double r = (exponent - whole) * kLn2;
        powers[k] = rounded_trig::expSeries(r) * static_cast<double>(1 << whole);
    }
}

// The fine sine's series for count angles from first on, in one vector loop.
TAVORN_WIDE_VECTORS void sineSeriesOver(int first, int count, float step,
                                        double* __restrict series) {
    for (int k = 0; k < count; ++k)
        series[k] = rounded_trig::reducedSineSeries(static_cast<float>(first + k) * step);
}

void buildFixed(SynthFixedTables& set) {
    const float fineStep = kPi * (1.0f / 32768.0f);
    constexpr int kBlock = 1024; // angles per series pass
    double series[kBlock];
    for (int first = 0; first < SynthFixedTables::kFineSize; first += kBlock) {
        sineSeriesOver(first, kBlock, fineStep, series);
        for (int k = 0; k < kBlock; ++k) {
            const float angle = static_cast<float>(first + k) * fineStep;
            set.sine65536[first + k] = sineRounded(angle, series[k]);
        }
    }
    set.sine65536[SynthFixedTables::kFineSize] = set.sine65536[0];
    for (int k = 0; k < SynthFixedTables::kFineSize; ++k)
        set.bipolarRamp[k] = static_cast<float>(k - 32768) * (1.0f / 32768.0f);
    for (int w = 0; w < SynthFixedTables::kPulseWidthSteps; ++w) {
        const int offset = SynthFixedTables::kPulseWidthSteps - w;
        set.pulseOffsetTable[w] = offset;
        const float share = static_cast<float>(2 * offset) / 4096.0f;
        set.pulseDcTable[w] = 1.0f - share;
    }
}

void buildPitchTables(SynthTables& set) {
    constexpr int kBlock = 1024; // pitches per series pass
    double powers[kBlock];
    for (int c = 0; c < SynthTables::kPitchCount; ++c) {
        if (c % kBlock == 0)
            centPowersOver(c, std::min(kBlock, SynthTables::kPitchCount - c), powers);
        const float exponent = static_cast<float>(c) / 1200.0f;
        // 2^exponent as the library's pow rounds it: the series decides where it is clear.
        const float power =
            rounded_trig::roundedIfClearRelative(powers[c % kBlock], powerOfTwo, exponent);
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

static_assert(SynthTables::kWaveSize == CBandLimitedSynthesis::kSize);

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
        if (n == 0) {
            // Table 0 has the most harmonics; its peaks set the scale of the whole family.
            synthesis.synthesize(harmonics, saw, parabola);
            float sawPeak = 0.0f;
            float parabolaPeak = 0.0f;
            for (int k = 0; k < SynthTables::kWaveSize; ++k) {
                sawPeak = std::fmax(sawPeak, std::fabs(saw[k]));
                parabolaPeak = std::fmax(parabolaPeak, std::fabs(parabola[k]));
            }
            sawScale = sawPeak > 0.0f ? sawPeak : 1.0f;
            parabolaHalf = parabolaPeak > 0.0f ? parabolaPeak * 0.5f : 1.0f;
            CBandLimitedSynthesis::scale(sawScale, parabolaHalf, saw, parabola);
        } else {
            synthesis.synthesizeScaled(harmonics, sawScale, parabolaHalf, saw, parabola);
        }
        saw[SynthTables::kWaveSize] = saw[0];
        parabola[SynthTables::kWaveSize] = parabola[0];

        const int32_t lastKey = saturatingTrunc(2.0f * frequency);
        for (; filledKeys <= lastKey && filledKeys < SynthTables::kBandKeyCount; ++filledKeys)
            set.bandTableIndex[filledKeys] = n;
        ++n;
    }
    set.bandTableCount = n;
    for (; filledKeys < SynthTables::kBandKeyCount; ++filledKeys)
        set.bandTableIndex[filledKeys] = n - 1;
}

// Each pitch's phase step as one 12.16 number and its wavetable pair as an offset, for runs that
// read them sample by sample.
void buildPitchSteps(SynthTables& set) {
    for (int c = 0; c < SynthTables::kPitchCount; ++c) {
        const auto whole = static_cast<uint32_t>(set.pitchIncrement[c]);
        const auto fraction = static_cast<uint32_t>(set.pitchIncrementFraction[c]);
        const bool withinPeriod = whole < SynthTables::kWaveSize && fraction <= 0xFFFF;
        set.pitchPhaseStep[c] =
            withinPeriod ? (whole << 16) + fraction : SynthTables::kStepBeyondPeriod;
        set.pitchWaveOffset[c] = set.bandTableIndex[set.pitchBandKey[c]] * SynthTables::kWaveStride;
    }
}

// Builds a set for rate, which usableRate has brought into range, in memory none of whose
// arrays need to be zero first: they are all written.
void buildSet(SynthTables& set, float rate, const SynthFixedTables& fixed) {
    set.rate = rate;
    set.fixedTables = &fixed;
    buildPitchTables(set);
    buildWavetables(set);
    buildPitchSteps(set);
}

// The process's table sets: the fixed set, built on first use and kept, and one set per rate in
// use, counted by the handles that hold it. When a set's last handle lets go it stays as the one
// unused set, and the set unused before it is freed. Sets never change once built.
//
// A set leaves most of its last huge page unused; the fixed tables take that room, so they
// cost no pages of their own: one block holds room for a set and, after it, the fixed tables.
// The first set built goes into that room, and so does a later one once it is free again.
class CTableCache {
public:
    CTableCache() = default;
    CTableCache(const CTableCache&) = delete;
    CTableCache& operator=(const CTableCache&) = delete;

    ~CTableCache() {
        for (const Entry& entry : entries)
            freeOwnSet(entry.set);
        if (shared != nullptr)
            huge_pages::release(shared, kSharedSize);
    }

    const SynthFixedTables& fixed() {
        const std::lock_guard<std::mutex> guard(lock);
        return fixedLocked();
    }

    const SynthTables* acquire(float sampleRate) {
        const float rate = SynthTables::usableRate(sampleRate);
        const std::lock_guard<std::mutex> guard(lock);
        for (Entry& entry : entries) {
            if (entry.set->rate == rate) {
                ++entry.users;
                return entry.set;
            }
        }
        const SynthFixedTables& fixedSet = fixedLocked();
        // Should a step below throw, a set of its own is freed and the shared room stays free.
        auto own = std::unique_ptr<SynthTables>(sharedRoomFree ? nullptr : new SynthTables);
        SynthTables* set = own ? own.get() : ::new (shared) SynthTables;
        buildSet(*set, rate, fixedSet);
        entries.push_back({set, 1});
        own.release();
        sharedRoomFree = sharedRoomFree && static_cast<void*>(set) != shared;
        return set;
    }

    void release(const SynthTables* set) {
        const SynthTables* freed = nullptr; // freed after the lock is let go
        {
            const std::lock_guard<std::mutex> guard(lock);
            bool nowUnused = false;
            for (Entry& entry : entries)
                if (entry.set == set)
                    nowUnused = --entry.users == 0;
            for (auto it = entries.begin(); nowUnused && it != entries.end(); ++it) {
                if (it->users == 0 && it->set != set) {
                    freed = it->set;
                    entries.erase(it);
                    break;
                }
            }
            if (freed != nullptr && static_cast<const void*>(freed) == shared) {
                sharedRoomFree = true;
                freed = nullptr;
            }
        }
        freeOwnSet(freed);
    }

    int count() {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(entries.size());
    }

private:
    struct Entry {
        const SynthTables* set;
        int users;
    };

    // The fixed tables start at the first cache line after the room for a set.
    static constexpr std::size_t kFixedOffset = (sizeof(SynthTables) + 63) / 64 * 64;
    static constexpr std::size_t kSharedSize = kFixedOffset + sizeof(SynthFixedTables);
    static_assert(huge_pages::takenSize(kSharedSize) == huge_pages::takenSize(sizeof(SynthTables)),
                  "the fixed tables fit in the huge pages a set takes anyway");

    const SynthFixedTables& fixedLocked() {
        if (fixedSet == nullptr) {
            shared = huge_pages::allocate(kSharedSize);
            auto* set = ::new (static_cast<char*>(shared) + kFixedOffset) SynthFixedTables;
            buildFixed(*set);
            fixedSet = set;
            sharedRoomFree = true;
        }
        return *fixedSet;
    }

    // Frees a set of its own memory (the one in the shared block is not).
    void freeOwnSet(const SynthTables* set) {
        if (static_cast<const void*>(set) != shared)
            delete set;
    }

    std::mutex lock;
    void* shared = nullptr; // room for a set, then the fixed tables
    const SynthFixedTables* fixedSet = nullptr;
    bool sharedRoomFree = false;
    std::vector<Entry> entries;
};

// At namespace scope, set up before any code runs: no first-use guard.
CTableCache cache;

} // namespace

void* SynthTables::operator new(std::size_t size) {
    return huge_pages::allocate(size);
}

void SynthTables::operator delete(void* memory, std::size_t size) noexcept {
    huge_pages::release(memory, size);
}

const SynthFixedTables& SynthFixedTables::instance() {
    return cache.fixed();
}

float SynthTables::usableRate(float sampleRate) {
    if (!(sampleRate == sampleRate))
        return kDefaultRate;
    return sampleRate < kMinRate ? kMinRate : (sampleRate > kMaxRate ? kMaxRate : sampleRate);
}

std::unique_ptr<SynthTables> SynthTables::build(float sampleRate) {
    const SynthFixedTables& fixed = SynthFixedTables::instance();
    auto set = std::unique_ptr<SynthTables>(new SynthTables);
    buildSet(*set, usableRate(sampleRate), fixed);
    return set;
}

int SynthTables::cachedSetCount() {
    return cache.count();
}

CSynthTablesHandle::CSynthTablesHandle(float sampleRate) : set(cache.acquire(sampleRate)) {}

CSynthTablesHandle::~CSynthTablesHandle() {
    release();
}

CSynthTablesHandle::CSynthTablesHandle(CSynthTablesHandle&& other) noexcept : set(other.set) {
    other.set = nullptr;
}

CSynthTablesHandle& CSynthTablesHandle::operator=(CSynthTablesHandle&& other) noexcept {
    if (this != &other) {
        release();
        set = other.set;
        other.set = nullptr;
    }
    return *this;
}

void CSynthTablesHandle::release() {
    if (set)
        cache.release(set);
    set = nullptr;
}
