// A float value moving toward a target by a fixed step per sample; a step of 0 means at rest.
// The velocity and controller-1 ramps cover their distance in a fixed time; the cutoff ramp
// moves at a fixed rate in hertz per sample.
#pragma once

#include <cmath>

class CRamp {
public:
    float value() const { return current; }
    float target() const { return goal; }
    bool moving() const { return step != 0.0f; }

    // One sample on; the value stops at the target.
    void advance() {
        if (step == 0.0f)
            return;
        current = current + step;
        if ((step > 0.0f && current >= goal) || (step < 0.0f && current <= goal)) {
            current = goal;
            step = 0.0f;
        }
    }

    // n samples of advance; stops early once at rest.
    void advanceBy(int n) {
        for (int k = 0; k < n && step != 0.0f; ++k)
            advance();
    }

    // n samples of advance, the value after each into out; the value kept in a register while
    // the ramp moves, and repeated once it rests.
    void render(float* out, int n) {
        int k = 0;
        if (step > 0.0f)
            k = moveWhile(out, n, [this](float v) { return !(v >= goal); });
        else if (step < 0.0f)
            k = moveWhile(out, n, [this](float v) { return !(v <= goal); });
        else if (step != 0.0f) // NaN: advance never reaches the target
            k = moveWhile(out, n, [](float) { return true; });
        for (; k < n; ++k)
            out[k] = current;
    }

    // Covers the distance to newTarget in 1 / perSample samples.
    void startToward(float newTarget, float perSample) {
        goal = newTarget;
        step = newTarget == current ? 0.0f : (newTarget - current) * perSample;
    }

    // Moves toward newTarget at rate (0 to 1, per sample) x 0.1 of the sample rate per 50 ms,
    // which is 0.005 x sample rate Hz per sample for a ramp factor of 1 / (0.05 x rate). A
    // non-finite target is ignored; a value gone non-finite takes the target at once.
    void moveToward(float newTarget, float rampFactor) {
        if (!std::isfinite(newTarget))
            return;
        if (!std::isfinite(current) || newTarget == current) {
            current = newTarget;
            step = 0.0f;
            return;
        }
        goal = newTarget;
        const float distance = newTarget - current;
        const float divisor = std::fabs(distance) * 10.0f * rampFactor;
        step = distance / divisor;
    }

    // Takes value at once and stops.
    void jumpTo(float newValue) {
        current = newValue;
        step = 0.0f;
    }

    // Stops where it stands.
    void stop() { step = 0.0f; }

    // Ends a running ramp at its target.
    void complete() {
        if (step != 0.0f)
            jumpTo(goal);
    }

private:
    // advance's steps while short of the target (before: the comparison advance makes, negated),
    // written into out; returns the samples taken.
    template <typename Before> int moveWhile(float* out, int n, Before before) {
        float v = current;
        int k = 0;
        while (k < n) {
            v = v + step;
            if (!before(v)) {
                v = goal;
                step = 0.0f;
                out[k++] = v;
                break;
            }
            out[k++] = v;
        }
        current = v;
        return k;
    }

    float current = 0.0f;
    float step = 0.0f;
    float goal = 0.0f;
};
