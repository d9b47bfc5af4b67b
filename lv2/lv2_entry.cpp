// The LV2 entry point: the descriptor of TavornMicro and its state and worker interfaces, each
// a C function that hands over to CTavornLv2. lv2_descriptor is the library's only export.
#include <cstring>
#include <new>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/tavorn_lv2.h"

namespace {

CTavornLv2* plugin(LV2_Handle instance) {
    return static_cast<CTavornLv2*>(instance);
}

// Walks the host's null-terminated feature list, which may itself be null. The cast is unchecked,
// so Feature must be the type the LV2 specification gives for uri. Null means the feature is
// absent or carries no data.
template <typename Feature>
const Feature* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0)
            return static_cast<const Feature*>((*features)->data);
    return nullptr;
}

// Instantiation thread.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    // The plug-in cannot work without URID mapping, since its constructor maps its URIs straight
    // away. Null tells the host that instantiation failed.
    const auto* map = findFeature<LV2_URID_Map>(features, LV2_URID__map);
    if (map == nullptr || map->map == nullptr)
        return nullptr;
    // With nothrow, a failed allocation becomes a null handle instead of an exception crossing the
    // C interface.
    return new (std::nothrow) CTavornLv2(sampleRate, *map);
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
    plugin(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance) {
    plugin(instance)->activate();
}

// Audio thread.
void run(LV2_Handle instance, uint32_t frames) {
    plugin(instance)->run(frames);
}

void deactivate(LV2_Handle instance) {
    plugin(instance)->deactivate();
}

void cleanup(LV2_Handle instance) {
    delete plugin(instance);
}

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      uint32_t, const LV2_Feature* const*) {
    return plugin(instance)->save(store, handle);
}

// A host that offers the worker schedule here may restore while audio runs, so the state goes
// through the slot. Without it the schedule is null and the state is applied within this call.
LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t, const LV2_Feature* const* features) {
    return plugin(instance)->restore(
        retrieve, handle, findFeature<LV2_Worker_Schedule>(features, LV2_WORKER__schedule));
}

// Worker thread: a threaded restore left its state in the slot; the answer takes it.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    // The bytes carry no information. Sending them back is what makes the host call workResponse
    // in the audio context.
    return respond(handle, size, data);
}

// Audio thread, between runs.
LV2_Worker_Status workResponse(LV2_Handle instance, uint32_t, const void*) {
    // run empties the same slot, so whichever comes first applies the state and the other finds
    // nothing.
    plugin(instance)->takeRestoredState();
    return LV2_WORKER_SUCCESS;
}

const void* extensionData(const char* uri) {
    // Static, because the host keeps using the returned pointer after this function ends.
    static const LV2_State_Interface state = {save, restore};
    // The null is end_run, which LV2 allows to be absent.
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kLv2PluginUri, instantiate, connectPort, activate,
                                    run,           deactivate,  cleanup,     extensionData};

} // namespace

// Hosts count index up from 0 until they get null, so this announces exactly one plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
