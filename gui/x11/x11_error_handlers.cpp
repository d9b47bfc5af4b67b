/*
 * Sorts Xlib's errors by the display they came from. The first add swaps in the two handlers and
 * keeps the previous pair, and the remove that empties the list puts that pair back. In between, a
 * handler looks its display up under the mutex: a match is counted or swallowed, and other
 * displays go to the previous handler.
 */
#include "gui/x11/x11_error_handlers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace x11ErrorHandlers {
namespace {

struct Connection {
    Display* display;
    unsigned long errors;
};

std::mutex connectionsMutex;
std::vector<Connection> connections;
XErrorHandler previousError = nullptr;
XIOErrorHandler previousIOError = nullptr;

// The caller must hold connectionsMutex for as long as it uses the result, because a later
// push_back or erase can move the entries it points into.
Connection* find(Display* display) {
    auto it = std::find_if(connections.begin(), connections.end(),
                           [display](const Connection& c) { return c.display == display; });
    return it == connections.end() ? nullptr : &*it;
}

int handleError(Display* display, XErrorEvent* event) {
    XErrorHandler passOn;
    {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if (Connection* ours = find(display)) {
            ++ours->errors;
            return 0;
        }
        // Copied under the lock but called after it is released, so a previous handler that comes
        // back into add or remove does not deadlock on the mutex.
        passOn = previousError;
    }
    return passOn ? passOn(display, event) : 0;
}

// For our displays it returns, and the display's exit handler (the window's) takes over.
int handleIOError(Display* display) {
    XIOErrorHandler passOn;
    {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if (find(display))
            return 0;
        passOn = previousIOError;
    }
    return passOn ? passOn(display) : 0;
}

} // namespace

void add(Display* display) {
    std::lock_guard<std::mutex> lock(connectionsMutex);
    if (connections.empty()) {
        previousError = XSetErrorHandler(handleError);
        previousIOError = XSetIOErrorHandler(handleIOError);
    }
    connections.push_back({display, 0});
}

void remove(Display* display) {
    std::lock_guard<std::mutex> lock(connectionsMutex);
    Connection* ours = find(display);
    if (!ours)
        return;
    connections.erase(connections.begin() + (ours - connections.data()));
    if (!connections.empty())
        return;
    // A handler set after ours belongs to someone else (the host): it stays.
    XErrorHandler current = XSetErrorHandler(previousError);
    // Xlib tells which handler is current only by replacing it, hence the swap first and the
    // second call to undo it.
    if (current != handleError)
        XSetErrorHandler(current);
    XIOErrorHandler currentIO = XSetIOErrorHandler(previousIOError);
    if (currentIO != handleIOError)
        XSetIOErrorHandler(currentIO);
    previousError = nullptr;
    previousIOError = nullptr;
}

unsigned long errorsOf(Display* display) {
    std::lock_guard<std::mutex> lock(connectionsMutex);
    Connection* ours = find(display);
    return ours ? ours->errors : 0;
}

} // namespace x11ErrorHandlers
