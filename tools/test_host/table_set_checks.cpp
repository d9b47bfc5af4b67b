// A validator sweeps the sample rate over many values with a few instances open. Each rate's
// table set (about 5 MB) may only stay while an instance runs at that rate, plus one unused
// set kept for a quick return; instances at one rate share one set.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/heap_usage.h"
#include "tools/test_host/tavorn_checks.h"

namespace {

constexpr int kInstances = 3;
constexpr int kRates = 40;
constexpr float kFirstRate = 22050.0f;
constexpr float kRateStep = 4275.0f; // 40 rates from 22050 to about 188800 Hz
constexpr long long kMegabyte = 1 << 20;
// One set is about 5 MB: the sweep may end with the one unused set more than the start held, and
// holds one more in the middle of a change (the new rate's, while others still use the old).
// Keeping every rate's set would add 40 sets, 200 MB.
constexpr long long kAllowedAfterSweep = 7 * kMegabyte;
constexpr long long kAllowedDuringSweep = 12 * kMegabyte;
constexpr long long kAllowedForASharer = 1 * kMegabyte;

void setRate(CPluginInstance& plugin, float rate) {
    plugin.suspend();
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin.resume();
}

long long heapSince(size_t start) {
    return static_cast<long long>(heapBytesInUse()) - static_cast<long long>(start);
}

std::string megabytes(long long bytes) {
    return std::to_string(static_cast<double>(bytes) / kMegabyte) + " MB";
}

} // namespace

void checkTableSetsFollowTheRatesInUse(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    std::vector<std::unique_ptr<CPluginInstance>> plugins;
    for (int i = 0; i < kInstances; ++i) {
        plugins.push_back(CPluginInstance::create(library, host));
        if (!report.check(plugins.back() != nullptr, "instance for the rate sweep"))
            return;
        plugins.back()->start(44100.0f, 512);
    }
    const size_t start = heapBytesInUse();
    long long most = 0;
    float rate = kFirstRate;
    for (int r = 0; r < kRates; ++r, rate += kRateStep) {
        for (auto& plugin : plugins) {
            setRate(*plugin, rate);
            most = std::max(most, heapSince(start));
        }
    }
    const long long afterSweep = heapSince(start);
    std::printf("# the sweep grew the heap by %s at most, %s at the end\n", megabytes(most).c_str(),
                megabytes(afterSweep).c_str());
    report.check(most <= kAllowedDuringSweep && afterSweep <= kAllowedAfterSweep,
                 std::to_string(kInstances) + " instances sweeping " + std::to_string(kRates) +
                     " rates hold only the sets of the rate in use and one unused",
                 "the heap grew by " + megabytes(most) + " at most, " + megabytes(afterSweep) +
                     " at the end");

    plugins.push_back(CPluginInstance::create(library, host));
    if (!report.check(plugins.back() != nullptr, "a fourth instance"))
        return;
    const size_t beforeSharer = heapBytesInUse();
    setRate(*plugins.back(), rate - kRateStep);
    const long long sharer = heapSince(beforeSharer);
    report.check(sharer <= kAllowedForASharer,
                 "an instance at the rate of the others shares their set",
                 "its rate change took " + megabytes(sharer));
    for (auto& plugin : plugins)
        plugin->close();
}
