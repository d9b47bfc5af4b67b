// The default bank, storing live settings, and applying a record to the live settings.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/filter_ch12db.h"
#include "units/filter_dirty.h"
#include "units/lfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(ProgramBank, NewInstanceHoldsTheDefaultBank) {
    CSynthHarness h;
    EXPECT_EQ(h->currentProgram, 0);
    EXPECT_EQ(h->currentNote, -1);
    for (int n = 0; n < kNumPrograms; ++n) {
        const SynthProgram& p = h->programs[n];
        EXPECT_EQ(std::string(p.name), "TavornMicro #" + std::to_string(n + 1));
        const size_t length = std::strlen(p.name);
        for (size_t k = length; k < sizeof p.name; ++k)
            ASSERT_EQ(p.name[k], 0) << n;
        SynthProgram unnamed = p;
        SynthProgram first = h->programs[0];
        std::memset(unnamed.name, 0, sizeof unnamed.name);
        std::memset(first.name, 0, sizeof first.name);
        EXPECT_EQ(std::memcmp(&unnamed, &first, sizeof first), 0) << n;
    }
    const SynthProgram& p = h->programs[0];
    EXPECT_EQ(p.volume, 1.0f);
    EXPECT_EQ(p.panning, 0.5f);
    EXPECT_EQ(p.cutoff, 22050.0f);
    EXPECT_EQ(p.arpMode, -1);
    EXPECT_EQ(p.arpSpeed, 20);
    EXPECT_EQ(p.glideSpeed, 0.1f);
    EXPECT_EQ(p.ampAttack, 0.01f);
    EXPECT_EQ(p.ampHold, 0.02f);
    EXPECT_EQ(p.ampDecay, 0.23f);
    EXPECT_EQ(p.ampSustain, 0.75f);
    EXPECT_EQ(p.ampRelease, 0.5f);
    EXPECT_EQ(p.lfoSpeed, 0.05f);
    EXPECT_EQ(p.lfoWave, 3);
    EXPECT_EQ(p.lfoPulseWidth, 32768);
    EXPECT_EQ(p.osc[0].coarse, 0);
    EXPECT_EQ(p.osc[1].coarse, 12);
    EXPECT_EQ(p.osc[2].coarse, -12);
    for (const OscSettings& osc : p.osc) {
        EXPECT_EQ(osc.volume, 1.0f);
        EXPECT_EQ(osc.pulseWidth, 32768);
    }
    for (const ModSlot& slot : p.mod)
        EXPECT_EQ(slot.multiply, 1.0f);
    EXPECT_EQ(h->arpStepSamples, 882);
    EXPECT_EQ(h->glideSamples, 4410.0f);
    EXPECT_EQ(h->ampEnvelope->getAttackSamples(), 442);
    EXPECT_EQ(h->lfo->getWave(), 3);
}

TEST(ProgramBank, StoreAndApplyRoundTripEveryField) {
    CSynthHarness h;
    LiveSettings& s = h->live;
    s.volume = 0.7f;
    s.coarse = -3;
    s.filterType = 4;
    s.filterMode = 2;
    s.arpMode = 6;
    s.arpSpeed = 100;
    s.glideMode = 1;
    s.glideSpeed = 2.0f;
    s.osc[2].ring = 1;
    s.osc[0].sync = 1;
    s.modRelease = 3.0f;
    s.lfoTrigger = 1;
    s.mod[3] = {4, 11, -50.0f, 7.0f};
    s.filterParam = -0.25f;
    const LiveSettings stored = s;
    h->storeProgram(9);
    h->applyProgram(0);
    EXPECT_EQ(h->live.volume, 1.0f);
    h->applyProgram(9);
    EXPECT_EQ(h->currentProgram, 9);
    EXPECT_EQ(std::memcmp(&h->live, &stored, sizeof stored), 0);
    EXPECT_EQ(h->arpStepSamples, 4410);
    EXPECT_EQ(h->glideSamples, 88200.0f);
    EXPECT_EQ(static_cast<int>(h->filters.mode(FilterType::kCh12db)), 2);
    EXPECT_TRUE(h->lfo->getTrigger());
    EXPECT_EQ(std::string(h->programs[9].name), "TavornMicro #10");
}

TEST(ProgramBank, ApplyIgnoresProgramsOutsideTheBank) {
    CSynthHarness h;
    h->live.volume = 0.3f;
    for (VstInt32 program : {128, -1, INT32_MIN}) {
        h->applyProgram(program);
        EXPECT_EQ(h->currentProgram, 0);
        EXPECT_EQ(h->live.volume, 0.3f);
    }
}

// A loaded bank may hold any value; the live copy of every list index stays within its list
// and the record keeps what it holds.
TEST(ProgramBank, ApplyLimitsListIndicesOfTheLiveCopyOnly) {
    CSynthHarness h;
    SynthProgram& p = h->programs[3];
    p.arpMode = 1000;
    p.filterType = 1;
    p.filterMode = 9;
    p.osc[1].wave = -4;
    p.lfoWave = 77;
    p.mod[0] = {9, -2, 1.0f, 1.0f};
    p.mod[1] = {-9, 99, 1.0f, 1.0f};
    const SynthProgram before = p;
    h->applyProgram(3);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    EXPECT_EQ(h->live.arpMode, 7);
    EXPECT_EQ(h->live.filterType, 1);
    EXPECT_EQ(h->live.filterMode, 3);
    EXPECT_EQ(static_cast<int>(h->filters.mode(FilterType::kDirty)), 3);
    EXPECT_EQ(h->live.osc[1].wave, 0);
    EXPECT_EQ(h->live.lfoWave, 4);
    EXPECT_EQ(h->live.mod[0].source, 5);
    EXPECT_EQ(h->live.mod[0].destination, 0);
    EXPECT_EQ(h->live.mod[1].source, 0);
    EXPECT_EQ(h->live.mod[1].destination, 15);
    p.arpMode = -50;
    h->applyProgram(3);
    EXPECT_EQ(h->live.arpMode, -1);
    h.noteOn(0, 60);
    h.render(64);
}

// An editor that records what the plug-in tells it.
class CRecordingEditor : public AEffEditor {
public:
    using AEffEditor::AEffEditor;
    bool isOpen() const override { return true; }
    void setParameter(VstInt32 index, float value) override { told.push_back({index, value}); }
    std::vector<std::pair<VstInt32, float>> told;
};

TEST(ProgramBank, ApplyTellsAnOpenEditorEveryValue) {
    CTavornSynth synth(
        nullptr, [](AudioEffect* effect) -> AEffEditor* { return new CRecordingEditor(effect); });
    auto* editor = static_cast<CRecordingEditor*>(synth.getEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(synth.getAeffect()->flags & effFlagsHasEditor);
    synth.programs[5].volume = 2.5f;
    editor->told.clear();
    synth.applyProgram(5);
    ASSERT_EQ(editor->told.size(), static_cast<size_t>(kNumParams));
    for (VstInt32 i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(editor->told[i].first, i);
        EXPECT_EQ(editor->told[i].second, synth.getParameter(i));
    }
}

// An editor still open when the host closes the plug-in may call into it while it goes (its
// window thread does). It must be deleted while the units still exist; under AddressSanitizer a
// late editor shows up as a use after free of the envelopes.
class CLateEditor : public AEffEditor {
public:
    using AEffEditor::AEffEditor;
    // Called as a window thread racing the destructor would: straight into the instrument.
    ~CLateEditor() override {
        static_cast<CTavornSynth*>(effect)->CTavornSynth::setParameter(33, 0.5f); // envelopes
    }
};

TEST(ProgramBank, EditorIsDeletedBeforeTheUnits) {
    auto* synth = new CTavornSynth(
        nullptr, [](AudioEffect* effect) -> AEffEditor* { return new CLateEditor(effect); });
    ASSERT_NE(synth->getEditor(), nullptr);
    delete synth;
}

TEST(Resume, ResetsTheVoiceButKeepsTheNote) {
    CSynthHarness h;
    h.noteOn(0, 60, 127);
    h.render(300);
    h->resume();
    EXPECT_EQ(h->currentNote, 60);
    EXPECT_EQ(h->ampEnvelope->getStage(), CEnvelope::kIdle);
    EXPECT_EQ(h->velocityValue, 0.0f);
    EXPECT_EQ(h->filterUpdateCounter, CTavornSynth::kFilterUpdateInterval);
    h.render(64);
    EXPECT_EQ(h.firstSound(), -1);
}

// Applying a program while the cutoff ramp of an earlier "Cutoff" change is still running.
constexpr VstInt32 kCutoffParameter = 6;

enum class Selection { kSetProgram, kMidiProgramChange };

class ProgramSelectedDuringCutoffRamp : public testing::TestWithParam<Selection> {
protected:
    void select(CSynthHarness& h, VstInt32 program) {
        if (GetParam() == Selection::kSetProgram)
            h->setProgram(program);
        else
            h.queue(0, 0xC0, program, 0);
    }
};

// The ramp toward the old program's cutoff must not carry on into the new program, which would
// end on the old target and play a cutoff that neither the record nor the display shows.
TEST_P(ProgramSelectedDuringCutoffRamp, NewProgramKeepsItsOwnCutoff) {
    CSynthHarness h;
    h->programs[1].cutoff = 5000.0f;
    h->setParameter(kCutoffParameter, 0.0f); // ramp 22050 Hz -> 0 Hz over 100 samples
    h.render(10);
    ASSERT_NE(h->cutoffStep, 0.0f);
    select(h, 1);
    h.render(200);
    EXPECT_EQ(h->currentProgram, 1);
    EXPECT_EQ(h->live.cutoff, 5000.0f);
    EXPECT_EQ(h->programs[1].cutoff, 5000.0f);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramSelectedDuringCutoffRamp,
                         testing::Values(Selection::kSetProgram, Selection::kMidiProgramChange));

// A record with a NaN cutoff leaves a NaN ramp step behind the next "Cutoff" change; selecting
// a sane program brings the live cutoff back without waiting for the host to resume.
TEST(ProgramApply, SaneProgramEndsARampLeftByANaNCutoff) {
    CSynthHarness h;
    h->programs[2].cutoff = std::numeric_limits<float>::quiet_NaN();
    h->setProgram(2);
    h->setParameter(kCutoffParameter, 0.5f);
    h.render(16);
    h->setProgram(0);
    h.render(16);
    EXPECT_EQ(h->live.cutoff, 22050.0f);
    EXPECT_EQ(h->cutoffStep, 0.0f);
}

} // namespace
