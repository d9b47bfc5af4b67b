// Xlib's error and I/O error handlers are process-wide: the host has its own, and Xlib's
// defaults end the process. While at least one of our editors' connections is open, ours are
// installed: they take the errors of our connections (a request on a window the host destroyed,
// an X server that went away) and pass every other display on to the handlers that were there
// before. When our last connection closes, those handlers are put back, so that nothing of ours
// stays installed once the plug-in is unloaded. The list of our connections is therefore
// process-wide too, shared by every editor of the plug-in.
#pragma once

#include <X11/Xlib.h>

namespace x11ErrorHandlers {

// Starts taking display's errors: call before its first request that may fail.
void add(Display* display);
// Stops: call after the last request (and the XSync) whose errors must not reach the host.
void remove(Display* display);
// How many protocol errors display has had since it was added.
unsigned long errorsOf(Display* display);

} // namespace x11ErrorHandlers
