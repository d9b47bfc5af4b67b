// The seven filter units by value and the one place that picks a unit by filter type. Each type
// keeps its own state and coefficients while another is selected. Adding a type means one unit
// file, one enumerator, one row and one line in select().
#pragma once

#include "units/filter_8580.h"
#include "units/filter_bw24db.h"
#include "units/filter_ch12db.h"
#include "units/filter_dirty.h"
#include "units/filter_moog.h"
#include "units/filter_moog2.h"
#include "units/filter_x0x.h"
#include "units/synth_rate.h"

#include <cstdint>
#include <type_traits>

enum class FilterType : int32_t { kNone, kDirty, kMoog, kMoog2, kCh12db, kX0x, k8580, kBw24db };
constexpr int32_t kNumFilterTypes = 8;

enum class FilterMode : int32_t { kLow, kBand, kHigh, kNotch };
constexpr int32_t kNumFilterModes = 4;

struct FilterTypeRow {
    const char* name;
    bool takesMode;     // filters in one of the four modes
    bool usesParameter; // reads the filter parameter ("F.Param.")
};

inline constexpr FilterTypeRow kFilterTypeRows[kNumFilterTypes] = {
    {"None", false, false}, {"Dirty", true, false},   {"Moog", false, false},
    {"Moog2", true, false}, {"Ch12db", true, false},  {"x0x", false, true},
    {"8580", true, false},  {"Bw24db", false, false},
};

constexpr const FilterTypeRow& filterTypeRow(FilterType type) {
    return kFilterTypeRows[static_cast<int32_t>(type)];
}

// A stored type number as a type; numbers outside the list pass the signal through, as None.
constexpr FilterType filterTypeFromIndex(int32_t index) {
    return index > 0 && index < kNumFilterTypes ? static_cast<FilterType>(index)
                                                : FilterType::kNone;
}

// A stored mode number as a mode, limited to the four modes.
constexpr FilterMode filterModeFromIndex(int32_t index) {
    return static_cast<FilterMode>(index < 0 ? 0 : (index >= kNumFilterModes ? 3 : index));
}

// Whether the one loop's oscillator lanes, mixer and output fit in the vector registers beside
// Dirty's short chain. Not on 32-bit x86, whose 8 registers they overflow: Dirty takes the long
// chains' form of the loop there. The loops of x0x and Ch12db, whose chains keep two values, fit.
#if defined(__i386__)
inline constexpr bool kShortChainLoopFits = false;
#else
inline constexpr bool kShortChainLoopFits = true;
#endif

class CFilterBank {
public:
    explicit CFilterBank(const SynthRate* rate)
        : dirty(rate), moog(rate), moog2(rate), ch12db(rate), x0x(rate), sid8580(rate),
          bw24db(rate) {}

    // New coefficients for the unit of type; the filter parameter reaches the types that use it.
    void setCutoff(FilterType type, float cutoff, float resonance, float parameter) {
        select(type, [&](auto& unit) { setUnitCutoff(unit, cutoff, resonance, parameter); });
    }
    template <typename Unit>
    static void setUnitCutoff(Unit& unit, float cutoff, float resonance, float parameter) {
        if constexpr (requires { unit.setCutoff(cutoff, resonance, parameter); })
            unit.setCutoff(cutoff, resonance, parameter);
        else
            unit.setCutoff(cutoff, resonance);
    }

    // True where setUnitCutoff with these inputs would leave the unit as it is (its kept
    // coefficients); false for the units that do not tell.
    template <typename Unit>
    static bool keepsUnitCoefficients(const Unit& unit, float cutoff, float resonance,
                                      float parameter) {
        if constexpr (requires { unit.keepsCoefficients(cutoff, resonance, parameter); })
            return unit.keepsCoefficients(cutoff, resonance, parameter);
        else if constexpr (requires { unit.keepsCoefficients(cutoff, resonance); })
            return unit.keepsCoefficients(cutoff, resonance);
        else
            return false;
    }

    // Calls action with the unit of type, or with a unit that passes the signal through for
    // None: for a loop that runs the selected unit over many samples, compiled once per type.
    template <typename Action>
    [[gnu::always_inline]] void withUnit(FilterType type, Action&& action) {
        if (type == FilterType::kNone) {
            CPassThrough through;
            action(through);
            return;
        }
        select(type, action);
    }

    // Units whose recursion is a serial chain of dependent steps with throughput to spare beside
    // it (x0x: a short chain of few operations): a loop that does more per sample than the unit
    // runs the rest in the chain's shadow. Bw24db only where the short chains' loop fits
    // (kShortChainLoopFits); on 32-bit x86 it keeps its passes.
    template <typename Unit>
    static constexpr bool
        kChainBound = std::is_same_v<Unit, CFilterDirty> || std::is_same_v<Unit, CFilterMoog> ||
                      std::is_same_v<Unit, CFilterMoog2> || std::is_same_v<Unit, CFilterCh12db> ||
                      std::is_same_v<Unit, CFilter8580> || std::is_same_v<Unit, CFilterX0x> ||
                      (kShortChainLoopFits && std::is_same_v<Unit, CFilterBw24db>);

    // Of those, the units whose chain is short (a few ns a sample): such a loop runs the next
    // samples' oscillators between the unit's steps, so that the out-of-order window holds both.
    // Dirty not on 32-bit x86 (kShortChainLoopFits), whose 8 registers that loop overflows
    // beside its chain.
    template <typename Unit>
    static constexpr bool
        kShortChain = (kShortChainLoopFits && (std::is_same_v<Unit, CFilterDirty> ||
                                               std::is_same_v<Unit, CFilterBw24db>)) ||
                      std::is_same_v<Unit, CFilterCh12db> || std::is_same_v<Unit, CFilterX0x>;

    // Of those, the unit whose step is many operations (Bw24db): its changing runs' held
    // stretches take the loop, but its steady runs keep their passes, which were as quick or
    // quicker (the loop has room beside its step for light oscillators only).
    template <typename Unit> static constexpr bool kLongStep = std::is_same_v<Unit, CFilterBw24db>;

    // Hands the mode to the unit of type when that type takes modes; the others ignore it.
    void setMode(FilterType type, FilterMode mode) {
        select(type, [mode](auto& unit) {
            if constexpr (requires { unit.setMode(0); })
                unit.setMode(static_cast<int>(mode));
        });
    }

    // True when the unit of type is one of kChainBound's.
    bool chainBound(FilterType type) const {
        bool result = false;
        select(type, [&result](auto& unit) {
            result = kChainBound<std::remove_cvref_t<decltype(unit)>>;
        });
        return result;
    }

    // The mode the unit of type filters in; Low for the types without modes.
    FilterMode mode(FilterType type) const {
        FilterMode result = FilterMode::kLow;
        select(type, [&result](auto& unit) {
            if constexpr (requires { unit.getMode(); })
                result = filterModeFromIndex(unit.getMode());
        });
        return result;
    }

    float process(FilterType type, float in) {
        float out = in;
        select(type, [&](auto& unit) { out = unit.process(in); });
        return out;
    }

    // n samples in place through the unit of type. Over several samples the unit runs as a
    // local copy, whose state the samples cannot alias, so it stays in registers; the copy goes
    // back at the end. Only the audio thread may touch the bank, so nothing is written meanwhile.
    void processRun(FilterType type, float* samples, int n) {
        select(type, [&](auto& unit) {
            if (n == 1) {
                samples[0] = unit.process(samples[0]);
                return;
            }
            auto local = unit;
            for (int k = 0; k < n; ++k)
                samples[k] = local.process(samples[k]);
            unit = local;
        });
    }

    void reset(FilterType type) {
        select(type, [](auto& unit) { unit.reset(); });
    }

    void resetAll() {
        for (int32_t type = 1; type < kNumFilterTypes; ++type)
            reset(static_cast<FilterType>(type));
    }

    // The units that keep rate-derived values of their own re-derive them.
    void setRate(float sampleRate) {
        for (int32_t type = 1; type < kNumFilterTypes; ++type)
            select(static_cast<FilterType>(type), [sampleRate](auto& unit) {
                if constexpr (requires { unit.setRate(sampleRate); })
                    unit.setRate(sampleRate);
            });
    }

    const CFilterDirty& dirtyUnit() const { return dirty; }
    const CFilterMoog& moogUnit() const { return moog; }
    const CFilterMoog2& moog2Unit() const { return moog2; }
    const CFilterCh12db& ch12dbUnit() const { return ch12db; }
    const CFilterX0x& x0xUnit() const { return x0x; }
    const CFilter8580& sid8580Unit() const { return sid8580; }
    const CFilterBw24db& bw24dbUnit() const { return bw24db; }

private:
    // What None does: the signal passes unchanged, and coefficients go nowhere.
    struct CPassThrough {
        void setCutoff(float, float) {}
        float process(float in) const { return in; }
    };

    // Calls action with the unit of type; None (and nothing else) calls nothing.
    template <typename Action>
    [[gnu::always_inline]] void select(FilterType type, Action&& action) {
        visit(*this, type, action);
    }
    template <typename Action>
    [[gnu::always_inline]] void select(FilterType type, Action&& action) const {
        visit(*this, type, action);
    }
    // Inlined into every caller: the render loop pays no call per sample for the switch.
    template <typename Bank, typename Action>
    [[gnu::always_inline]] static inline void visit(Bank& bank, FilterType type, Action& action) {
        switch (type) {
        case FilterType::kDirty:
            action(bank.dirty);
            break;
        case FilterType::kMoog:
            action(bank.moog);
            break;
        case FilterType::kMoog2:
            action(bank.moog2);
            break;
        case FilterType::kCh12db:
            action(bank.ch12db);
            break;
        case FilterType::kX0x:
            action(bank.x0x);
            break;
        case FilterType::k8580:
            action(bank.sid8580);
            break;
        case FilterType::kBw24db:
            action(bank.bw24db);
            break;
        case FilterType::kNone:
            break;
        }
    }

    CFilterDirty dirty;
    CFilterMoog moog;
    CFilterMoog2 moog2;
    CFilterCh12db ch12db;
    CFilterX0x x0x;
    CFilter8580 sid8580;
    CFilterBw24db bw24db;
};
