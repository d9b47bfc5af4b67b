// tavorn-lv2-ui-check: a small LV2 UI host on suil, as hosts embed X11 UIs: it finds the
// bundle's UI through lilv, gives it a window of its own as ui:parent and idles it, then
// drags the Panning knob (which must write the port inside one touch gesture) and sends the
// UI port events (which must move the knob's picture, and move it back).
// Usage: tavorn-lv2-ui-check LV2_PATH. Needs an X display (the test runs it on Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include "editor/control_layout.h"
#include "lv2/lv2_identity.h"
#include "plugin/record_settings.h"
#include "tools/lv2_host/lv2_host.h"

namespace {

constexpr uint32_t kPanning = 1;

// One of these is the controller handed to suil_instance_new; suil passes its address back to
// writePort and touch, which count into it. It has to outlive the UI instance. The eventTransfer
// field holds the mapped URID that tells atom writes from float writes, and it must be filled in
// before the instance is made.
struct CUiHost {
    std::vector<std::pair<uint32_t, float>> writes; // control port writes
    int atomWrites = 0;
    int touchesOn = 0;
    int touchesOff = 0;
    uint32_t eventTransfer = 0;
};

// LV2 UIs use format 0 for a plain float on a control port and a mapped URID for other protocols.
// Floats are kept in order with their port, atoms are only counted, and a write in another format
// is dropped.
void writePort(SuilController controller, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    auto* host = static_cast<CUiHost*>(controller);
    if (format == 0 && size == sizeof(float)) {
        float value;
        std::memcpy(&value, buffer, sizeof value);
        host->writes.emplace_back(port, value);
    } else if (format == host->eventTransfer) {
        ++host->atomWrites;
    }
}

// Answers that no port has the symbol asked for, so a UI run here has to address its ports by
// number.
uint32_t portIndex(SuilController, const char*) {
    return LV2UI_INVALID_PORT_INDEX;
}

// Only Panning is counted, so a gesture on another control does not disturb the check. One press
// and release leaves touchesOn and touchesOff at 1 each.
void touch(SuilController controller, uint32_t port, bool grabbed) {
    auto* host = static_cast<CUiHost*>(controller);
    if (port == kPanning)
        ++(grabbed ? host->touchesOn : host->touchesOff);
}

// A failed check only raises this count and the run goes on, so one run reports as many results as
// it can; main turns the count into the exit code.
int failures = 0;
void check(bool ok, const char* what) {
    std::printf("%s - %s\n", ok ? "ok" : "FAIL", what);
    failures += ok ? 0 : 1;
}

// Drives the real pointer with xdotool (XTest), as a user's mouse would.
bool mouse(Window window, const std::string& actions) {
    // The actions must begin with the x and y that mousemove takes, relative to the window, and
    // further xdotool commands may follow, as in "40 60 mousedown 1". The call returns once
    // xdotool has ended.
    const std::string command =
        "xdotool mousemove --window " + std::to_string(window) + " " + actions;
    return std::system(command.c_str()) == 0;
}

// Idles the UI for a while, as a host's timer would.
void idleFor(SuilInstance* instance, int milliseconds) {
    // A UI without the idle interface gives null here; the loop below then only waits.
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(
        suil_instance_extension_data(instance, LV2_UI__idleInterface));
    // One idle call per 20 ms step, so 300 ms makes 15 calls. The sleeps leave the UI time to
    // receive X events between calls.
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 20) {
        if (idle != nullptr)
            idle->idle(suil_instance_get_handle(instance));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads back what is really drawn in the area, row by row, so that two pictures can be compared
// with ==. A failed read gives an empty vector, and two of those would compare equal, which is why
// main also asks that the dragged picture is not empty.
std::vector<unsigned long> pixels(Display* display, Window window, const CRect& area) {
    std::vector<unsigned long> found;
    XImage* image = XGetImage(display, window, area.left, area.top, area.width(), area.height(),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return found;
    // The mask keeps the low 24 bits, so the padding byte of a 32-bit pixel cannot make equal
    // colours differ.
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            found.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return found;
}

// Sends the value as a host does for a control port: format 0 and the size of one float.
void sendPort(SuilInstance* instance, uint32_t port, float value) {
    suil_instance_port_event(instance, port, sizeof value, 0, &value);
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage, 1 a missing display or a failed check, 0 that all checks
    // passed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavorn-lv2-ui-check LV2_PATH\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    CLv2World world(argv[1]);
    const LilvPlugin* plugin = world.plugin(kLv2PluginUri);
    check(plugin != nullptr, "lilv finds the plug-in");
    if (plugin == nullptr)
        return 1;

    // The UI the bundle offers for an X11 parent, found as a host finds it.
    LilvNode* x11Type = lilv_new_uri(world.world(), LV2_UI__X11UI);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    const LilvUI* ui = nullptr;
    const LilvNode* uiType = nullptr;
    // The first UI suil can put into an X11 parent wins. The call also sets uiType to the type
    // that matched, which suil_instance_new needs below.
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* candidate = lilv_uis_get(uis, i);
        if (lilv_ui_is_supported(candidate, suil_ui_supported, x11Type, &uiType)) {
            ui = candidate;
            break;
        }
    }
    check(ui != nullptr, "the bundle has an X11 UI");
    if (ui == nullptr)
        return 1;

    const CRect editorSize(0, 0, 868, 444);
    Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                        editorSize.width(), editorSize.height(), 0, 0, 0);
    XMapWindow(display, parent);
    // Waits until the server has handled the requests above, so the window exists before its ID
    // goes to the UI, which may use a connection of its own.
    XSync(display, False);

    CUiHost hostState;
    CUridMap& urids = world.urids();
    // Must come before suil_instance_new: the UI already writes its first atom while it is being
    // made, and writePort would not recognise it otherwise.
    hostState.eventTransfer = urids.map(LV2_ATOM__eventTransfer);
    SuilHost* host = suil_host_new(writePort, portIndex, nullptr, nullptr);
    suil_host_set_touch_func(host, touch);
    // The feature's data is the window ID itself cast to a pointer, not the address of a variable
    // holding it.
    const LV2_Feature parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
    const LV2_Feature mapFeature = {LV2_URID__map, urids.feature()};
    const LV2_Feature* features[] = {&parentFeature, &mapFeature, nullptr};
    // Both parsed paths are allocated by lilv and belong to the caller, hence the lilv_free calls
    // at the end.
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    SuilInstance* instance = suil_instance_new(host, &hostState, LV2_UI__X11UI, kLv2PluginUri,
                                               lilv_node_as_uri(lilv_ui_get_uri(ui)),
                                               lilv_node_as_uri(uiType), bundle, binary, features);
    check(instance != nullptr, "suil instantiates the UI in the host's window");
    if (instance == nullptr)
        return 1;

    // For an X11 UI the widget pointer is really a window ID, so it is turned into an integer and
    // never dereferenced.
    const auto widget = reinterpret_cast<uintptr_t>(suil_instance_get_widget(instance));
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, static_cast<Window>(widget), &root, &up, &children, &count);
    if (children != nullptr)
        XFree(children);
    check(widget != 0 && up == parent, "the UI's widget is a window inside the host's");
    // Checked before the first idle call, so the request has to come from the instantiation
    // itself.
    check(hostState.atomWrites == 1, "the UI asks the plug-in for its record");
    idleFor(instance, 300);

    // A 50-pixel upward drag on Panning from its centre (0.5) ends at 0.75.
    const Window editor = static_cast<Window>(widget);
    CRect knob;
    for (const ControlPlace& place : kControlPlaces)
        if (place.parameter == static_cast<int>(kPanning))
            knob = place.rect;
    const int x = (knob.left + knob.right) / 2;
    const int y = (knob.top + knob.bottom) / 2;
    // The reference picture for the later comparisons, taken after the first idling has let the UI
    // draw.
    const std::vector<unsigned long> centred = pixels(display, editor, knob);
    const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    bool moved = mouse(editor, at(x, y) + " mousedown 1");
    idleFor(instance, 100);
    for (int step = 1; step <= 5; ++step) {
        // The mouse call stands before the && so that later steps, above all the button release,
        // are still sent after one has failed. The steps reach 10, 20, 30, 40 and 50 pixels above
        // the centre, which at 0.005 a pixel adds 0.25.
        moved = mouse(editor, at(x, y - 10 * step)) && moved;
        idleFor(instance, 60);
    }
    moved = mouse(editor, at(x, y - 50) + " mouseup 1") && moved;
    idleFor(instance, 200);
    check(moved, "xdotool drags the mouse");
    // The last write must be for Panning; with none, the -1 stands for "no value" and fails the
    // range check.
    const bool wrote = !hostState.writes.empty() && hostState.writes.back().first == kPanning;
    const float last = wrote ? hostState.writes.back().second : -1.0f;
    std::printf("Panning: %zu port writes, last %f\n", hostState.writes.size(), last);
    check(wrote && last > 0.74f && last < 0.76f, "the drag writes the Panning port up to 0.75");
    check(hostState.touchesOn == 1 && hostState.touchesOff == 1, "the drag is one touch gesture");
    check(hostState.atomWrites == 2, "after the gesture the UI asks for the record again");
    const std::vector<unsigned long> dragged = pixels(display, editor, knob);
    check(!dragged.empty() && dragged != centred, "the dragged knob shows its new value");

    // Port events from the host move the knob: back to the centre, then to the right end.
    sendPort(instance, kPanning, 0.5f);
    idleFor(instance, 200);
    check(pixels(display, editor, knob) == centred, "a port event of 0.5 centres the knob");
    sendPort(instance, kPanning, 1.0f);
    idleFor(instance, 200);
    const std::vector<unsigned long> right = pixels(display, editor, knob);
    // It must differ from the 0.75 picture too, which shows that the knob went on past where the
    // drag left it.
    check(right != centred && right != dragged, "a port event of 1.0 turns the knob to its end");
    const size_t writesBefore = hostState.writes.size();
    sendPort(instance, kPanning, 0.75f);
    idleFor(instance, 200);
    // Pixel equality with the drag's picture shows that a value looks the same whether it came
    // from the mouse or from the host.
    check(pixels(display, editor, knob) == dragged, "a port event of 0.75 shows as the drag did");
    check(hostState.writes.size() == writesBefore, "port events write no port back");

    // The plug-in's record on the notify port (after a program change, say) sets every
    // control: here Panning at the right end, as the port event of 1.0 showed it.
    SynthProgram record;
    setDefaultProgram(record, 1);
    record.panning = 1.0f;
    std::vector<uint8_t> message(sizeof(LV2_Atom) + sizeof record);
    // An atom's size counts the body only, so it is the record's size without this header. The
    // header and the record follow each other directly in the message.
    const LV2_Atom head = {sizeof record, urids.map(kLv2RecordMessage)};
    std::memcpy(message.data(), &head, sizeof head);
    std::memcpy(message.data() + sizeof head, &record, sizeof record);
    // The format is eventTransfer here, since this port takes a whole atom and not a float.
    suil_instance_port_event(instance, kLv2NotifyPort, static_cast<uint32_t>(message.size()),
                             hostState.eventTransfer, message.data());
    idleFor(instance, 200);
    check(pixels(display, editor, knob) == right, "the plug-in's record moves the knob");

    // The instance goes first, while its host, the parent window and the feature data it was given
    // still exist.
    suil_instance_free(instance);
    suil_host_free(host);
    lilv_free(bundle);
    lilv_free(binary);
    lilv_uis_free(uis);
    lilv_node_free(x11Type);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    std::printf("checks: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
