// Clamping for values from outside: NaN gives the lower bound, so a bad value never passes on.
#pragma once

inline float clampToRange(float x, float lo, float hi) {
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}
