// The LV2 X11 UI: the instrument's editor inside the host's parent window, idle through the
// UI idle interface, talking to the plug-in only through port writes and port events.
// lv2ui_descriptor is the library's only export.
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "editor/tavorn_editor.h"
#include "gui/frame.h"
#include "gui/platform_window.h"
#include "lv2/lv2_identity.h"
#include "lv2/ui/lv2_edit_controller.h"

namespace {

// Walks the host's null-terminated feature list. A missing feature and one with null data give the
// same result, nullptr.
const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0)
            return (*features)->data;
    return nullptr;
}

// Half the sample rate the host's options give, or of 44100 Hz without one.
float nyquistFrom(const LV2_Options_Option* options, const LV2_URID_Map& map) {
    const LV2_URID sampleRate = map.map(map.handle, LV2_PARAMETERS__sampleRate);
    const LV2_URID floatType = map.map(map.handle, LV2_ATOM__Float);
    // The options end at an entry with key 0. A sample rate of another type or size, or one not
    // above 0, is passed over: 48000 gives 24000, and no usable entry gives 22050.
    for (; options != nullptr && options->key != 0; ++options)
        if (options->key == sampleRate && options->type == floatType &&
            options->size == sizeof(float)) {
            const float rate = *static_cast<const float*>(options->value);
            if (rate > 0.0f)
                return rate * 0.5f;
        }
    return 22050.0f;
}

// One open UI. Port events from the host go through the controller into its copy of the record,
// and the editor is built on the same controller, so edits and host changes meet in one place.
class CTavornLv2Ui {
public:
    CTavornLv2Ui(LV2UI_Write_Function write, LV2UI_Controller host, const LV2UI_Touch* touch,
                 const LV2_URID_Map& map, float nyquist)
        : controller(write, host, touch, map, nyquist), editor(controller),
          recordMessage(map.map(map.handle, kLv2RecordMessage)),
          eventTransfer(map.map(map.handle, LV2_ATOM__eventTransfer)) {
        // The plug-in answers with its current record, which the host's ports may not show.
        controller.requestRecord();
    }
    // Closes the editor while the members still exist.
    ~CTavornLv2Ui() { editor.close(); }

    bool open(void* parent) { return editor.open(parent); }
    // Gives 0 as long as the editor has no frame or no platform window, so instantiate asks for it
    // after open.
    uintptr_t window() const {
        const CFrame* frame = editor.getFrame();
        return frame && frame->getPlatformWindow() ? frame->getPlatformWindow()->nativeWindow() : 0;
    }
    CRect size() const { return editor.getSize(); }
    void idle() { editor.idle(); }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        // Format 0 is a control port's plain float; portChanged itself drops port numbers that
        // belong to no parameter.
        if (format == 0 && size == sizeof(float)) {
            float value;
            std::memcpy(&value, buffer, sizeof value);
            controller.portChanged(port, value);
            return;
        }
        if (port != kLv2NotifyPort || format != eventTransfer || size < sizeof(LV2_Atom))
            return;
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // Both the size in the atom's header and the size the host passed must cover a whole
        // record: 332 bytes after an 8-byte header make 340 at least.
        if (atom->type == recordMessage && atom->size == sizeof(SynthProgram) &&
            size >= sizeof(LV2_Atom) + sizeof(SynthProgram)) {
            SynthProgram record;
            std::memcpy(&record, atom + 1, sizeof record);
            controller.recordChanged(record);
        }
    }

private:
    // Must stay declared before the editor, which is constructed from it and, as members go in
    // reverse order, destroyed before it.
    CLv2EditController controller;
    CTavornEditor editor;
    LV2_URID recordMessage;
    LV2_URID eventTransfer;
};

CTavornLv2Ui* ui(LV2UI_Handle handle) {
    return static_cast<CTavornLv2Ui*>(handle);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
    // Without a URID map or a parent window, or for another plug-in's URI, no UI is made and the
    // host gets null. The touch, options and resize features below are optional.
    if (map == nullptr || parent == nullptr || std::strcmp(pluginUri, kLv2PluginUri) != 0)
        return nullptr;
    const auto* touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
    const auto* options =
        static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    auto* made =
        new (std::nothrow) CTavornLv2Ui(write, controller, touch, *map, nyquistFrom(options, *map));
    if (made == nullptr)
        return nullptr;
    // After a failed open the object must be deleted here, since the host gets no handle that it
    // could pass to cleanup.
    if (!made->open(parent)) {
        delete made;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(made->window());
    // Comes after open, and tells a host that offers the feature how large the editor is.
    if (const auto* resize =
            static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, made->size().width(), made->size().height());
    return made;
}

void cleanup(LV2UI_Handle handle) {
    delete ui(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    ui(handle)->portEvent(port, size, format, buffer);
}

// Returning 0 asks the host to go on calling; another value would tell it that the UI was closed.
int idle(LV2UI_Handle handle) {
    ui(handle)->idle();
    return 0;
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

// Hosts count the index up from 0 until they get null, so the single UI sits at 0.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
