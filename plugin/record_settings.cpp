/*
 * Fills the engine's settings from a program record and gives records their default sound.
 * Conversion works on a copy of the record: list indices are limited there first, the fields are
 * then copied across one by one, and non-finite levels are silenced last, in the settings. The
 * caller's record is only read, so a state chunk taken later still holds the bytes that were
 * loaded.
 */
#include "plugin/record_settings.h"

#include "plugin/parameter_table.h"

#include <cmath>
#include <cstdio>

namespace {

// The record with every list index limited to its list, as the voice plays it.
SynthProgram withListsLimited(const SynthProgram& record) {
    SynthProgram limited = record;
    for (const ParameterInfo& info : kParameterTable) {
        FieldValue value = readField(info, limited);
        const int32_t inList = limitedListValue(info, value.whole);
        if (inList != value.whole) {
            value.whole = inList;
            writeField(info, value, limited);
        }
    }
    return limited;
}

// The record interleaves amp and mod fields, and all five arguments are floats, so a swapped pair
// would compile unnoticed.
EnvelopeSettings envelope(float attack, float hold, float decay, float sustain, float release) {
    return {attack, hold, decay, sustain, release};
}

} // namespace

void toEngineSettings(const SynthProgram& record, EngineSettings& settings) {
    const SynthProgram r = withListsLimited(record);
    EngineSettings& s = settings;
    s.volume = r.volume;
    s.panning = r.panning;
    s.coarse = r.coarse;
    s.fine = r.fine;
    s.filterType = r.filterType;
    s.filterMode = r.filterMode;
    s.cutoff = r.cutoff;
    s.resonance = r.resonance;
    s.filterParam = r.filterParam;
    s.arpMode = r.arpMode;
    s.arpSpeed = r.arpSpeed;
    s.glideSpeed = r.glideSpeed;
    for (int j = 0; j < EngineSettings::kNumOscillators; ++j) {
        const OscSettings& osc = r.osc[j];
        s.osc[j] = {osc.volume, osc.coarse, osc.fine, osc.wave, osc.pulseWidth};
        // Any non-zero byte counts as on, so 1 and 255 both give true. Block j goes to entry j:
        // the offset in the numbering of "Sync n" is not undone here.
        s.ring[j] = osc.ring != 0;
        s.sync[j] = osc.sync != 0;
    }
    s.ampEnvelope = envelope(r.ampAttack, r.ampHold, r.ampDecay, r.ampSustain, r.ampRelease);
    s.modEnvelope = envelope(r.modAttack, r.modHold, r.modDecay, r.modSustain, r.modRelease);
    s.lfoSpeed = r.lfoSpeed;
    s.lfoWave = r.lfoWave;
    s.lfoPulseWidth = r.lfoPulseWidth;
    for (int k = 0; k < EngineSettings::kNumModSlots; ++k)
        s.mod[k] = {r.mod[k].source, r.mod[k].destination, r.mod[k].amount, r.mod[k].multiply};
    s.glideMode = r.glideMode != 0;
    s.lfoTrigger = r.lfoTrigger != 0;
    // Has to follow the copies above, which would bring a NaN level back.
    silenceNonFiniteLevels(s);
}

// Finite values pass even outside their range: a volume of 7 stays 7, while a NaN pan becomes 0,
// hard left.
void silenceNonFiniteLevels(EngineSettings& settings) {
    auto silenced = [](float& level) {
        if (!std::isfinite(level))
            level = 0.0f;
    };
    silenced(settings.volume);
    silenced(settings.panning);
    for (OscillatorSettings& osc : settings.osc)
        silenced(osc.volume);
}

void setDefaultProgram(SynthProgram& record, int32_t number) {
    SynthProgram& p = record;
    // Clears the reserved and padding bytes too, which go out with the chunk.
    p = {};
    std::snprintf(p.name, sizeof(p.name), "TavornMicro #%u", static_cast<unsigned>(number));
    p.volume = 1.0f;
    p.panning = 0.5f;
    p.coarse = 0;
    p.fine = 0;
    p.filterType = 0;
    p.filterMode = 0;
    p.cutoff = 22050.0f; // the Nyquist frequency of 44100 Hz, whatever the rate later
    p.resonance = 0.0f;
    // Needs setting explicitly, since the cleared value 0 is already a pattern.
    p.arpMode = -1;
    p.arpSpeed = 20;
    p.glideMode = 0;
    p.glideSpeed = 0.1f;
    constexpr int32_t kOscCoarse[3] = {0, 12, -12};
    for (int j = 0; j < 3; ++j) {
        OscSettings& osc = p.osc[j];
        osc.volume = 1.0f;
        osc.coarse = kOscCoarse[j];
        osc.fine = 0;
        osc.wave = 0;
        // Half of the 0..65536 range.
        osc.pulseWidth = 32768;
        osc.ring = 0;
        osc.sync = 0;
    }
    p.ampAttack = 0.01f;
    p.modAttack = 0.0f;
    p.ampHold = 0.02f;
    p.modHold = 0.0f;
    p.ampDecay = 0.23f;
    p.modDecay = 0.0f;
    p.ampSustain = 0.75f;
    p.modSustain = 0.0f;
    p.ampRelease = 0.5f;
    p.modRelease = 0.0f;
    p.lfoSpeed = 0.05f;
    p.lfoWave = 3;
    p.lfoPulseWidth = 32768;
    p.lfoTrigger = 0;
    for (ModSlot& slot : p.mod)
        slot = {0, 0, 0.0f, 1.0f};
    p.filterParam = 0.0f;
}
