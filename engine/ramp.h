// A float value moving toward a target by a fixed step per sample; a step of 0 means at rest.
// Used for the cutoff, velocity and controller-1 ramps.
#pragma once

inline void advanceRamp(float& value, float& step, float target) {
    if (step == 0.0f)
        return;
    value = value + step;
    if ((step > 0.0f && value >= target) || (step < 0.0f && value <= target)) {
        value = target;
        step = 0.0f;
    }
}

// n samples of advanceRamp; stops early once the ramp is at rest.
inline void advanceRampBy(float& value, float& step, float target, int n) {
    for (int k = 0; k < n && step != 0.0f; ++k)
        advanceRamp(value, step, target);
}

// Starts a ramp that covers the distance to target in 1 / rampFactor samples.
inline void startRamp(float value, float& step, float& target, float newTarget, float rampFactor) {
    target = newTarget;
    step = newTarget == value ? 0.0f : (newTarget - value) * rampFactor;
}
