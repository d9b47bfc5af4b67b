// The LV2 plug-in renders the VST 2.4 binary's samples: for the same settings and MIDI events,
// and for every factory preset against the same program of factory.fxb.
#include "tests/lv2/lv2_fixture.h"

namespace {

struct Setting {
    int32_t index;
    float value; // normalised, as a VST 2.4 host sends it
};

// A sound that reaches many conversions: lists, switches, the cutoff grid, times, widths,
// the modulation amounts and the filter with a mode.
constexpr Setting kSettings[] = {
    {4, 0.375f},  {5, 0.25f},  {6, 0.3f},  {7, 0.6f},     {0, 0.17f},   {1, 0.31f},
    {2, 0.52f},   {3, 0.43f},  {8, 1.0f},  {9, 0.013f},   {14, 0.2f},   {15, 0.3f},
    {16, 0.123f}, {17, 1.0f},  {21, 0.6f}, {33, 0.0123f}, {35, 0.047f}, {36, 0.61f},
    {43, 0.1f},   {44, 0.4f},  {47, 0.7f}, {48, 0.13f},   {49, 0.77f},  {50, 0.41f},
    {51, 0.2f},   {52, 0.07f}, {53, 0.3f}, {54, 0.6f},    {63, 0.8f},   {11, 0.2f},
};

// Notes with glide, a modulation wheel move, a note across a block boundary and a release.
const std::vector<CTimedMidi> kPhrase = {
    {100, 0x90, 57, 100}, {3000, 0xB0, 1, 90},    {9000, 0x90, 64, 70},
    {12543, 0x80, 57, 0}, {12800, 0x90, 69, 127}, {22050, 0x80, 64, 0},
    {22051, 0x80, 69, 0}, {30000, 0x91, 45, 30},  {38000, 0x81, 45, 0},
};
constexpr long kPhraseFrames = 44100;

TEST_F(CLv2Fixture, SameSettingsAndEventsRenderTheVstBinarysSamples) {
    auto vst = newVst();
    for (const Setting& setting : kSettings)
        vst->setParameter(setting.index, setting.value);
    std::vector<unsigned char> vstRecord = vst->getChunk(true);
    ASSERT_EQ(vstRecord.size(), size_t(kProgramBytes));
    SynthProgram record;
    std::memcpy(&record, vstRecord.data(), kProgramBytes);

    auto lv2 = newLv2();
    setPortsFrom(*lv2, record);
    std::vector<float> lv2Left, lv2Right, vstLeft, vstRight;
    lv2->render(kPhrase, kPhraseFrames, kTestBlock, lv2Left, lv2Right);
    vst->render(kPhrase, kPhraseFrames, kTestBlock, vstLeft, vstRight);

    // The ports wrote the very fields setParameter wrote.
    const SynthProgram lv2Program = lv2Record(*lv2);
    EXPECT_EQ(std::memcmp(&lv2Program, &record, kProgramBytes), 0);
    EXPECT_TRUE(sameSamples(lv2Left, vstLeft));
    EXPECT_TRUE(sameSamples(lv2Right, vstRight));
    float peak = 0.0f;
    for (float sample : lv2Left)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.01f) << "the phrase is heard";
}

TEST_F(CLv2Fixture, EveryFactoryPresetRendersItsProgramOfFactoryFxb) {
    const std::vector<uint8_t> fxb = readBytes(TAVORN_FACTORY_FXB);
    ASSERT_GE(fxb.size(), size_t(160 + kBankBytes));
    const std::vector<unsigned char> bank(fxb.begin() + 160, fxb.begin() + 160 + kBankBytes);
    const auto presets = lv2World->presets(lv2Plugin());
    ASSERT_GE(presets.size(), 30u);
    ASSERT_LE(presets.size(), size_t(kNumPrograms));

    const std::vector<CTimedMidi> notes = {
        {0, 0x90, 48, 100}, {6000, 0x90, 55, 90}, {12000, 0x80, 48, 0}, {14000, 0x80, 55, 0}};
    constexpr long kFrames = 22050;
    for (size_t n = 0; n < presets.size(); ++n) {
        SCOPED_TRACE(presets[n].second);
        SynthProgram expected;
        std::memcpy(&expected, bank.data() + n * kProgramBytes, kProgramBytes);
        EXPECT_EQ(presets[n].second, std::string(expected.name));

        auto vst = newVst();
        ASSERT_EQ(vst->setChunk(bank, false), kBankBytes);
        vst->dispatch(effSetProgram, 0, static_cast<VstIntPtr>(n));
        auto lv2 = newLv2();
        ASSERT_TRUE(lv2->applyPreset(presets[n].first));

        const SynthProgram loaded = lv2Record(*lv2);
        EXPECT_EQ(std::memcmp(&loaded, &expected, kProgramBytes), 0);
        std::vector<float> lv2Left, lv2Right, vstLeft, vstRight;
        lv2->render(notes, kFrames, kTestBlock, lv2Left, lv2Right);
        vst->render(notes, kFrames, kTestBlock, vstLeft, vstRight);
        EXPECT_TRUE(sameSamples(lv2Left, vstLeft));
        EXPECT_TRUE(sameSamples(lv2Right, vstRight));
    }
}

// Hosts that apply only a preset's port values, without its state, get the same sound.
TEST_F(CLv2Fixture, PresetPortValuesAloneGiveTheProgramsFields) {
    const std::vector<uint8_t> fxb = readBytes(TAVORN_FACTORY_FXB);
    const auto presets = lv2World->presets(lv2Plugin());
    for (size_t n = 0; n < presets.size(); ++n) {
        SCOPED_TRACE(presets[n].second);
        SynthProgram expected;
        std::memcpy(&expected, fxb.data() + 160 + n * kProgramBytes, kProgramBytes);
        auto lv2 = newLv2();
        setPortsFrom(*lv2, expected);
        std::vector<float> left(64), right(64);
        lv2->run({}, 64, left.data(), right.data());
        SynthProgram loaded = lv2Record(*lv2);
        std::memcpy(loaded.name, expected.name, sizeof loaded.name);
        EXPECT_EQ(std::memcmp(&loaded, &expected, kProgramBytes), 0);
    }
}

} // namespace
