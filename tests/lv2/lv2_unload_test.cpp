// Loading, playing and unloading the LV2 plug-in library again and again, as hosts do when
// they scan or reopen sessions, leaves the heap as it was.
#include "tests/lv2/lv2_fixture.h"

#include <dlfcn.h>
#include <malloc.h>

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

namespace {

// One cycle: load the library, instantiate at 48000 Hz, play a note, clean up, unload.
bool loadPlayUnload(CUridMap& urids) {
    void* library = dlopen(TAVORN_LV2_BUNDLES "/TavornMicro.lv2/TavornMicro.so", RTLD_NOW);
    if (library == nullptr)
        return false;
    const auto descriptorOf =
        reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = descriptorOf ? descriptorOf(0) : nullptr;
    const LV2_Feature mapFeature = {LV2_URID__map, urids.feature()};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LV2_Handle instance =
        descriptor ? descriptor->instantiate(descriptor, 48000.0, "", features) : nullptr;
    if (instance != nullptr) {
        std::vector<float> left(256), right(256);
        descriptor->connect_port(instance, kLv2LeftPort, left.data());
        descriptor->connect_port(instance, kLv2RightPort, right.data());
        descriptor->activate(instance);
        descriptor->run(instance, 256);
        descriptor->deactivate(instance);
        descriptor->cleanup(instance);
    }
    dlclose(library);
    return instance != nullptr;
}

TEST_F(CLv2Fixture, LoadAndUnloadCyclesLeaveTheHeapAsItWas) {
    CUridMap& urids = lv2World->urids();
    ASSERT_TRUE(loadPlayUnload(urids)); // the first cycle maps the URIs and warms the heap
    const size_t before = mallinfo2().uordblks;
    constexpr int kCycles = 100;
    for (int n = 0; n < kCycles; ++n)
        ASSERT_TRUE(loadPlayUnload(urids));
    const size_t after = mallinfo2().uordblks;
    // A pool or table set kept per cycle would be tens of kilobytes each, megabytes in all.
    EXPECT_LT(after, before + 64 * 1024) << "heap grew by " << (after - before) << " bytes";
}

} // namespace
