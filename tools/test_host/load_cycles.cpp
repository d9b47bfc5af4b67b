// A host that scans plug-ins loads each binary, asks for its record and texts, closes it and
// unloads it again, many times in one process. Whatever the binary keeps after it is unloaded
// adds up per cycle; this check counts the heap bytes in use around many cycles.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/heap_usage.h"
#include "tools/test_host/tavorn_checks.h"

namespace {

// The first loads set up the loader's and the C runtime's own state, and the heap's bookkeeping
// keeps settling for a while (a few KB over the first hundred cycles, depending on the path's
// length): only the cycles after that are counted.
constexpr int kWarmUpCycles = 100;
// Heap bookkeeping may move a little. A leak of the C++ runtime's emergency pool costs 19 KB
// (i686) to 75 KB (x86_64) per cycle.
constexpr size_t kAllowedGrowth = 4096;
#if defined(_WIN32) && !defined(_WIN64)
// At load, the 32-bit mingw runtime registers the DLL's unwind tables through its static
// winpthreads, which keeps a record of the loading thread and two mutexes (about 350 bytes) that
// no unload frees; any DLL that links the C++ exception support shows it. Bounded here, not zero.
constexpr size_t kRuntimeGrowthPerCycle = 512;
#else
constexpr size_t kRuntimeGrowthPerCycle = 0;
#endif

// Load, create, start, play a note, close, unload: what one scan and a short audition do.
bool loadPlayAndUnload(const std::string& path) {
    CPluginLibrary library;
    if (!library.load(path))
        return false;
    {
        CHostCallback host;
        auto plugin = CPluginInstance::create(library, host);
        if (!plugin)
            return false;
        plugin->start(48000.0f, 512);
        plugin->text(effGetEffectName);
        std::vector<float> left, right;
        plugin->render({{0, 0x90, 60, 100}, {700, 0x80, 60, 0}}, 1024, 512, left, right);
        plugin->close();
    }
    library.unload();
    return true;
}

} // namespace

void checkLoadCycles(const std::string& path, int cycles, CCheckReport& report) {
    bool loaded = true;
    for (int i = 0; i < kWarmUpCycles; ++i)
        loaded = loaded && loadPlayAndUnload(path);
    const size_t before = heapBytesInUse();
    for (int i = 0; i < cycles && loaded; ++i)
        loaded = loadPlayAndUnload(path);
    const size_t after = heapBytesInUse();
    if (!report.check(loaded, "every cycle loads and creates the plug-in"))
        return;
    const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
    const size_t allowed = kAllowedGrowth + kRuntimeGrowthPerCycle * static_cast<size_t>(cycles);
    std::printf("# the heap grew by %lld bytes over %d cycles\n", growth, cycles);
    report.check(growth <= static_cast<long long>(allowed),
                 std::to_string(cycles) + " loads and unloads leave the heap as it was",
                 "grew by " + std::to_string(growth) + " bytes, " +
                     std::to_string(static_cast<double>(growth) / cycles) + " per cycle");
}
