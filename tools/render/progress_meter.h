// What a render shows on the terminal: a progress bar while long files render (only when stderr
// is a terminal) and one summary line at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class CProgressMeter {
public:
    // Shows the bar when showBar is set and the render lasts more than a few seconds of audio.
    CProgressMeter(int64_t totalFrames, double sampleRate, bool showBar);

    void update(int64_t framesDone);
    // Clears the bar and returns the summary: length, peak level, the samples clipped (left out
    // when clipped is negative: a float file keeps them), realtime factor.
    std::string finish(const std::string& outputPath, float peak, int64_t clipped);

private:
    int64_t total;
    double rate;
    bool barShown;
    int lastPercent = -1;
    std::chrono::steady_clock::time_point start;
};
