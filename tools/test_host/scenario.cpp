// The fixed scenario every binary renders, for comparing the three builds sample by sample:
// filter settings, overlapping notes, controllers, a program change and blocks of odd sizes.
#include <cstdio>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/tavorn_checks.h"

bool renderScenario(const CPluginLibrary& library, const std::string& outputPath) {
    CHostCallback host;
    auto plugin = CPluginInstance::create(library, host);
    if (!plugin)
        return false;
    plugin->start(44100.0f, 300);
    plugin->setParameter(4, 2.0f / 8.0f); // Moog
    plugin->setParameter(6, 0.3f);
    plugin->setParameter(7, 0.6f);
    plugin->setParameter(10, 3.0f / 9.0f); // arpeggio pattern 2
    const std::vector<CTimedMidi> messages = {
        {0, 0x90, 48, 100},    {11025, 0x90, 55, 90}, {22050, 0x80, 48, 0},
        {30000, 0x80, 55, 0},  {33075, 0xB0, 1, 127}, {33075, 0x90, 60, 127},
        {40000, 0xB0, 74, 30}, {44100, 0xB0, 75, 20}, {50000, 0xC0, 2, 0},
        {50000, 0x90, 64, 70}, {70000, 0xB0, 123, 0}, {72000, 0x91, 67, 100},
        {85000, 0x81, 67, 0},
    };
    std::vector<float> left, right;
    plugin->render(messages, 88200, 300, left, right);
    std::FILE* file = std::fopen(outputPath.c_str(), "wb");
    if (!file)
        return false;
    bool written = true;
    for (size_t i = 0; i < left.size() && written; ++i) {
        float frame[2] = {left[i], right[i]};
        written = std::fwrite(frame, sizeof(float), 2, file) == 2;
    }
    return std::fclose(file) == 0 && written;
}
