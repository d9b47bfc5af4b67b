// The default bank, and applying a record to the settings the voice plays from.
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
    EXPECT_EQ(h->getProgram(), 0);
    EXPECT_EQ(h.voice().note(), -1);
    for (int n = 0; n < kNumPrograms; ++n) {
        const SynthProgram& p = h.record(n);
        EXPECT_EQ(std::string(p.name), "TavornMicro #" + std::to_string(n + 1));
        const size_t length = std::strlen(p.name);
        for (size_t k = length; k < sizeof p.name; ++k)
            ASSERT_EQ(p.name[k], 0) << n;
        SynthProgram unnamed = p;
        SynthProgram first = h.record(0);
        std::memset(unnamed.name, 0, sizeof unnamed.name);
        std::memset(first.name, 0, sizeof first.name);
        EXPECT_EQ(std::memcmp(&unnamed, &first, sizeof first), 0) << n;
    }
    const SynthProgram& p = h.record(0);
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
    EXPECT_EQ(h.voice().arpeggiatorState().stepLength(), 882);
    EXPECT_EQ(h.voice().glideState().lengthInSamples(), 4410.0f);
    EXPECT_EQ(h.voice().ampEnvelopeUnit().getAttackSamples(), 442);
    EXPECT_EQ(h.voice().lfoUnit().getWave(), 3);
}

TEST(ProgramBank, ApplyHandsEveryFieldToTheVoice) {
    CSynthHarness h;
    h.loadChangedBank([](SynthProgram* records) {
        SynthProgram& p = records[9];
        p.volume = 0.7f;
        p.coarse = -3;
        p.filterType = 4;
        p.filterMode = 2;
        p.arpMode = 6;
        p.arpSpeed = 100;
        p.glideMode = 1;
        p.glideSpeed = 2.0f;
        p.osc[2].ring = 1;
        p.osc[0].sync = 1;
        p.modRelease = 3.0f;
        p.lfoTrigger = 1;
        p.mod[3] = {4, 11, -50.0f, 7.0f};
        p.filterParam = -0.25f;
    });
    h->setProgram(9);
    h.engine().takeSettings();
    EXPECT_EQ(h->getProgram(), 9);
    const EngineSettings& s = h.engine().settings();
    EXPECT_EQ(s.volume, 0.7f);
    EXPECT_EQ(s.coarse, -3);
    EXPECT_EQ(s.filterType, 4);
    EXPECT_EQ(s.filterMode, 2);
    EXPECT_EQ(s.arpMode, 6);
    EXPECT_TRUE(s.glideMode);
    EXPECT_TRUE(s.ring[2]);
    EXPECT_TRUE(s.sync[0]);
    EXPECT_FALSE(s.sync[1]);
    EXPECT_EQ(s.modEnvelope.release, 3.0f);
    EXPECT_EQ(s.mod[3].source, 4);
    EXPECT_EQ(s.mod[3].destination, 11);
    EXPECT_EQ(s.mod[3].amount, -50.0f);
    EXPECT_EQ(s.mod[3].multiply, 7.0f);
    EXPECT_EQ(s.filterParam, -0.25f);
    EXPECT_EQ(h.voice().arpeggiatorState().stepLength(), 4410);
    EXPECT_EQ(h.voice().glideState().lengthInSamples(), 88200.0f);
    EXPECT_EQ(h.voice().filterBank().mode(FilterType::kCh12db), FilterMode::kHigh);
    EXPECT_TRUE(h.voice().lfoUnit().getTrigger());
    EXPECT_EQ(std::string(h.record(9).name), "TavornMicro #10");
}

TEST(ProgramBank, ApplyIgnoresProgramsOutsideTheBank) {
    CSynthHarness h;
    h.live().volume = 0.3f;
    for (VstInt32 program : {128, -1, INT32_MIN}) {
        h->setProgram(program);
        EXPECT_EQ(h->getProgram(), 0);
        EXPECT_EQ(h.live().volume, 0.3f);
    }
}

// A loaded bank may hold any value; the settings' copy of every list index stays within its
// list and the record keeps what it holds.
TEST(ProgramBank, ApplyLimitsListIndicesOfTheSettingsOnly) {
    CSynthHarness h;
    SynthProgram before{};
    h.loadChangedBank([&before](SynthProgram* records) {
        SynthProgram& p = records[3];
        p.arpMode = 1000;
        p.filterType = 1;
        p.filterMode = 9;
        p.osc[1].wave = -4;
        p.lfoWave = 77;
        p.mod[0] = {9, -2, 1.0f, 1.0f};
        p.mod[1] = {-9, 99, 1.0f, 1.0f};
        before = p;
    });
    h->setProgram(3);
    h.engine().takeSettings();
    EXPECT_EQ(std::memcmp(&before, &h.record(3), sizeof before), 0);
    const EngineSettings& s = h.engine().settings();
    EXPECT_EQ(s.arpMode, 7);
    EXPECT_EQ(s.filterType, 1);
    EXPECT_EQ(s.filterMode, 3);
    EXPECT_EQ(h.voice().filterBank().mode(FilterType::kDirty), FilterMode::kNotch);
    EXPECT_EQ(s.osc[1].wave, 0);
    EXPECT_EQ(s.lfoWave, 4);
    EXPECT_EQ(s.mod[0].source, 5);
    EXPECT_EQ(s.mod[0].destination, 0);
    EXPECT_EQ(s.mod[1].source, 0);
    EXPECT_EQ(s.mod[1].destination, 15);
    h.loadChangedBank([](SynthProgram* records) { records[3].arpMode = -50; });
    h.engine().takeSettings();
    EXPECT_EQ(h.engine().settings().arpMode, -1);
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
    CTavornVst synth(
        nullptr, [](AudioEffect* effect) -> AEffEditor* { return new CRecordingEditor(effect); });
    auto* editor = static_cast<CRecordingEditor*>(synth.getEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(synth.getAeffect()->flags & effFlagsHasEditor);
    editor->told.clear();
    synth.setProgram(5);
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
        static_cast<CTavornVst*>(effect)->CTavornVst::setParameter(33, 0.5f); // envelopes
    }
};

TEST(ProgramBank, EditorIsDeletedBeforeTheUnits) {
    auto* synth = new CTavornVst(
        nullptr, [](AudioEffect* effect) -> AEffEditor* { return new CLateEditor(effect); });
    ASSERT_NE(synth->getEditor(), nullptr);
    delete synth;
}

TEST(Resume, ResetsTheVoiceButKeepsTheNote) {
    CSynthHarness h;
    h.noteOn(0, 60, 127);
    h.render(300);
    h->resume();
    EXPECT_EQ(h.voice().note(), 60);
    EXPECT_EQ(h.voice().ampEnvelopeUnit().getStage(), CEnvelope::kIdle);
    EXPECT_EQ(h.voice().velocityState().value(), 0.0f);
    EXPECT_EQ(h.voice().filterClock().value(), CFilterClock::kInterval);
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
    h.loadChangedBank([](SynthProgram* records) { records[1].cutoff = 5000.0f; });
    h->setParameter(kCutoffParameter, 0.0f); // ramp 22050 Hz -> 0 Hz over 100 samples
    h.render(10);
    ASSERT_TRUE(h.voice().cutoffState().moving());
    select(h, 1);
    h.render(200);
    EXPECT_EQ(h->getProgram(), 1);
    EXPECT_EQ(h.voice().cutoffState().value(), 5000.0f);
    EXPECT_EQ(h.record(1).cutoff, 5000.0f);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramSelectedDuringCutoffRamp,
                         testing::Values(Selection::kSetProgram, Selection::kMidiProgramChange));

// A record with a NaN cutoff leaves a NaN ramp step behind the next "Cutoff" change; selecting
// a sane program brings the live cutoff back without waiting for the host to resume.
TEST(ProgramApply, SaneProgramEndsARampLeftByANaNCutoff) {
    CSynthHarness h;
    h.loadChangedBank(
        [](SynthProgram* records) { records[2].cutoff = std::numeric_limits<float>::quiet_NaN(); });
    h->setProgram(2);
    h->setParameter(kCutoffParameter, 0.5f);
    h.render(16);
    h->setProgram(0);
    h.render(16);
    EXPECT_EQ(h.voice().cutoffState().value(), 22050.0f);
    EXPECT_FALSE(h.voice().cutoffState().moving());
}

} // namespace
