/*
 * Supplies an offscreen window, or none without a parent, at the default scale.
 */
#include "gui/offscreen/offscreen_window.h"

CPlatformWindow* createPlatformWindow(CFrame* /*frame*/, void* parent) {
    return parent ? new COffscreenWindow : nullptr;
}

CUiScale systemUiScale(void* /*parent*/) {
    return {};
}
