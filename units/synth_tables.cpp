#include "units/synth_tables.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "units/band_limited_synthesis.h"
#include "units/float_convert.h"
#include "units/rounded_trig.h"

namespace {

constexpr float kPi = 3.14159265358979f; // single-precision 4 * atan(1)

// Transcendentals are taken in double and rounded once to float, so every platform's build
// gives the correctly rounded single-precision value.
float exp2Rounded(float x) {
    return static_cast<float>(std::pow(2.0, static_cast<double>(x)));
}

std::unique_ptr<SynthFixedTables> buildFixed() {
    auto set = std::unique_ptr<SynthFixedTables>(new SynthFixedTables);
    const float fineStep = kPi * (1.0f / 32768.0f);
    for (int k = 0; k < SynthFixedTables::kFineSize; ++k) {
        const float angle = static_cast<float>(k) * fineStep;
        set->sine65536[k] = sineRounded(angle);
        set->fractionWeight[k] = static_cast<float>(k) * (1.0f / 65536.0f);
        set->bipolarRamp[k] = static_cast<float>(k - 32768) * (1.0f / 32768.0f);
    }
    set->sine65536[SynthFixedTables::kFineSize] = set->sine65536[0];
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

// Builds a set for rate, which usableRate has brought into range.
std::unique_ptr<SynthTables> buildSet(float rate, const SynthFixedTables& fixed) {
    // Plain new: the arrays are all written below, so zero-filling 5 MB first would be waste.
    auto set = std::unique_ptr<SynthTables>(new SynthTables);
    set->rate = rate;
    set->fixedTables = &fixed;
    buildPitchTables(*set);
    buildWavetables(*set);
    buildPitchSteps(*set);
    return set;
}

// The process's table sets: the fixed set, built on first use and kept, and one set per rate in
// use, counted by the handles that hold it. When a set's last handle lets go it stays as the one
// unused set, and the set unused before it is freed. Sets never change once built.
class CTableCache {
public:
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
                return entry.set.get();
            }
        }
        entries.push_back({buildSet(rate, fixedLocked()), 1});
        return entries.back().set.get();
    }

    void release(const SynthTables* set) {
        std::unique_ptr<const SynthTables> freed; // deleted after the lock is let go
        {
            const std::lock_guard<std::mutex> guard(lock);
            bool nowUnused = false;
            for (Entry& entry : entries)
                if (entry.set.get() == set)
                    nowUnused = --entry.users == 0;
            for (auto it = entries.begin(); nowUnused && it != entries.end(); ++it) {
                if (it->users == 0 && it->set.get() != set) {
                    freed = std::move(it->set);
                    entries.erase(it);
                    break;
                }
            }
        }
    }

    int count() {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(entries.size());
    }

private:
    struct Entry {
        std::unique_ptr<const SynthTables> set;
        int users;
    };

    const SynthFixedTables& fixedLocked() {
        if (!fixedSet)
            fixedSet = buildFixed();
        return *fixedSet;
    }

    std::mutex lock;
    std::unique_ptr<const SynthFixedTables> fixedSet;
    std::vector<Entry> entries;
};

// At namespace scope, set up before any code runs: no first-use guard.
CTableCache cache;

} // namespace

#if defined(__linux__)
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t size) {
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}
} // namespace

// Whole 2 MiB pages, aligned, marked for huge pages where the kernel offers them and populated
// in one call where it can (both are hints: without them the pages come one fault at a time).
void* SynthTables::operator new(std::size_t size) {
    const std::size_t mapped = mappedSize(size);
    void* reserved = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(reserved, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + mapped), start + kHugePage - aligned);
    void* memory = reinterpret_cast<void*>(aligned);
    madvise(memory, mapped, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(memory, mapped, MADV_POPULATE_WRITE);
#endif
    return memory;
}

void SynthTables::operator delete(void* memory, std::size_t size) noexcept {
    munmap(memory, mappedSize(size));
}
#else
void* SynthTables::operator new(std::size_t size) {
    return ::operator new(size);
}

void SynthTables::operator delete(void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}
#endif

const SynthFixedTables& SynthFixedTables::instance() {
    return cache.fixed();
}

float SynthTables::usableRate(float sampleRate) {
    if (!(sampleRate == sampleRate))
        return kDefaultRate;
    return sampleRate < kMinRate ? kMinRate : (sampleRate > kMaxRate ? kMaxRate : sampleRate);
}

std::unique_ptr<SynthTables> SynthTables::build(float sampleRate) {
    return buildSet(usableRate(sampleRate), SynthFixedTables::instance());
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
