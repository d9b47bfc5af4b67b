#include "engine/ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// render over runs of any length gives the values advance() gives sample by sample, and leaves
// the ramp where advance leaves it: rising, falling, landing exactly on the target, at rest, and
// a step that is not a number.
TEST(Ramp, RenderMatchesAdvanceSampleBySample) {
    struct Case {
        const char* name;
        float from, to, perSample;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"rising", 0.0f, 110.0f / 127.0f, 1.0f / 2205.0f}, {"falling", 1.0f, -1.0f, 1.0f / 2205.0f},
        {"lands on the target", 0.0f, 1.0f, 0.25f},        {"one sample", 0.5f, -0.5f, 1.0f},
        {"at rest", 0.3f, 0.3f, 1.0f / 2205.0f},           {"step not a number", 0.0f, 1.0f, nan},
    };
    for (const Case& c : cases) {
        for (int run : {1, 2, 5, 64, 129}) {
            CRamp reference, runs;
            for (CRamp* ramp : {&reference, &runs}) {
                ramp->jumpTo(c.from);
                ramp->startToward(c.to, c.perSample);
            }
            float out[129];
            for (int sample = 0; sample < 3000; sample += run) {
                runs.render(out, run);
                for (int k = 0; k < run; ++k) {
                    reference.advance();
                    const float expected = reference.value();
                    ASSERT_EQ(std::memcmp(&out[k], &expected, sizeof expected), 0)
                        << c.name << ", run " << run << ", sample " << sample + k;
                }
                const float value = runs.value();
                const float expected = reference.value();
                ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << c.name;
                ASSERT_EQ(runs.moving(), reference.moving()) << c.name << ", sample " << sample;
            }
        }
    }
}

} // namespace
