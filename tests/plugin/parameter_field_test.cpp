// setParameterField: a format whose values are the fields' own (LV2 ports in seconds, Hz)
// sets a field to exactly its value, with the side effects setParameter has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plugin/parameter_table.h"
#include "plugin/plugin_model.h"

namespace {

constexpr int32_t kEnv1Attack = 33; // scale 10, seconds
constexpr int32_t kFilterType = 4;
constexpr int32_t kFilterMode = 5;

// A float the normalised path cannot reach: float(float(v / 10) * 10) differs from it.
float unreachableByNormalised() {
    for (float v = 0.001f; v < 10.0f; v = std::nextafter(v, 20.0f) + 0.0001f) {
        const float x = static_cast<float>(double(v) / 10.0);
        if (static_cast<float>(double(x) * 10.0) != v)
            return v;
    }
    return 0.0f;
}

TEST(ParameterField, RealFieldTakesEveryFloatANormalisedValueCannotGive) {
    const float value = unreachableByNormalised();
    ASSERT_NE(value, 0.0f);
    CPluginModel model;
    FieldValue field;
    field.real = value;
    model.setParameterField(kEnv1Attack, field);
    EXPECT_EQ(model.program(0).ampAttack, value);
}

TEST(ParameterField, FilterModeFieldFollowsTheFilterTypeAsSetParameterDoes) {
    CPluginModel model;
    FieldValue type;
    type.whole = 2; // Moog: no modes
    model.setParameterField(kFilterType, type);
    FieldValue mode;
    mode.whole = 3;
    model.setParameterField(kFilterMode, mode);
    EXPECT_EQ(model.program(0).filterMode, 0);
    type.whole = 1; // Dirty takes modes
    model.setParameterField(kFilterType, type);
    model.setParameterField(kFilterMode, mode);
    EXPECT_EQ(model.program(0).filterMode, 3);
}

TEST(ParameterField, IndexOutsideTheTableChangesNothing) {
    CPluginModel model;
    SynthProgram before;
    std::memcpy(&before, &model.program(0), sizeof before);
    FieldValue field;
    field.real = 1.0f;
    model.setParameterField(64, field);
    model.setParameterField(-1, field);
    EXPECT_EQ(std::memcmp(&before, &model.program(0), sizeof before), 0);
}

} // namespace
