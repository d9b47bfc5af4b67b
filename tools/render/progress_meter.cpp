/*
 * Draws a percentage bar on stderr while frames are counted and, at the end, wipes it and words
 * the summary.
 */
#include "tools/render/progress_meter.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kBarAfterSeconds = 10.0; // shorter renders finish before a bar helps
constexpr int kBarWidth = 40;

} // namespace

// The bar needs more than ten seconds of audio: at 44100 Hz, 441000 frames show none and 441001
// do. The clock for the realtime factor starts here.
CProgressMeter::CProgressMeter(int64_t totalFrames, double sampleRate, bool showBar)
    : total(totalFrames), rate(sampleRate),
      barShown(showBar && totalFrames > (int64_t)(kBarAfterSeconds * sampleRate)),
      start(std::chrono::steady_clock::now()) {}

void CProgressMeter::update(int64_t framesDone) {
    if (!barShown || total <= 0)
        return;
    int percent = (int)(framesDone * 100 / total);
    // Redraws only when the whole percentage changes, however small the blocks are.
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    // 37 % fills 14 of 40 cells; spaces take up the other 26.
    int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kBarWidth - filled, "", percent);
    std::fflush(stderr);
}

std::string CProgressMeter::finish(const std::string& outputPath, float peak, int64_t clipped) {
    // The bar line is 47 characters wide, so 48 spaces cover it.
    if (barShown)
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
    double seconds = (double)total / rate;
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[512];
    char level[32];
    if (peak > 0.0f)
        std::snprintf(level, sizeof level, "%.1f dBFS", 20.0 * std::log10((double)peak));
    else
        std::snprintf(level, sizeof level, "silent");
    char clipping[48] = "";
    if (clipped >= 0)
        std::snprintf(clipping, sizeof clipping, ", %lld samples clipped", (long long)clipped);
    // 60 s of audio made in 2 s reads "30.0x". A very long path cuts the line short.
    std::snprintf(line, sizeof line, "%s: %.2f s, peak %s (%.4f)%s, %.1fx realtime",
                  outputPath.c_str(), seconds, level, (double)peak, clipping,
                  elapsed > 0.0 ? seconds / elapsed : 0.0);
    return line;
}
