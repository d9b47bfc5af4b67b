// Heap per plug-in instance while no editor is open, measured through the plug-in binary as a
// host loads it: mallinfo2 around making 20 more instances (effOpen, sample rate, resume and
// effEditGetRect, as a host lists its plug-ins) after a first one that builds what instances
// share. The editor's bitmaps are decoded only when an editor opens, so an instance must stay
// far below the smallest of them, the 1x background (868 x 444 x 4 bytes, 1.5 MB).
//
//   tavorn-instance-heap PLUGIN    prints the bytes per instance; exit 1 above the limit
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/host_common/plugin_instance.h"

namespace {

constexpr int kInstances = 20;
constexpr long kLimitBytes = 256 * 1024;

long heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return (long)(info.uordblks + info.hblkhd);
}

std::unique_ptr<CPluginInstance> makeInstance(const CPluginLibrary& library, CHostCallback& host) {
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::create(library, host);
    if (!instance)
        return nullptr;
    instance->start(48000.0f, 512);
    ERect* rect = nullptr;
    instance->dispatch(effEditGetRect, 0, 0, &rect);
    return instance;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    CPluginLibrary library;
    if (!library.load(argv[1])) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library.error().c_str());
        return 1;
    }
    std::vector<CHostCallback> hosts(kInstances + 1);
    std::vector<std::unique_ptr<CPluginInstance>> instances;
    instances.push_back(makeInstance(library, hosts[0]));
    long before = heapInUse();
    for (int i = 1; i <= kInstances; ++i)
        instances.push_back(makeInstance(library, hosts[i]));
    long after = heapInUse();
    for (const auto& instance : instances)
        if (!instance) {
            std::fprintf(stderr, "no plug-in from %s\n", argv[1]);
            return 1;
        }
    long perInstance = (after - before) / kInstances;
    std::printf("heap per instance without an open editor: %ld bytes (%.1f KiB); limit %ld KiB\n",
                perInstance, perInstance / 1024.0, kLimitBytes / 1024);
    return perInstance <= kLimitBytes ? 0 : 1;
}
