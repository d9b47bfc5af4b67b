// The toolkit's side of an editor: owns the frame while the editor is open, passes the knob
// mode and arrow keys on to it and runs the idle work (window events, then drawing). It knows
// no plug-in format: each format's adapter forwards the host's editor requests to it.
//
// Threads: the host's editor requests come on its user-interface thread. A back end whose host
// may not call idle often enough (X11) also runs the idle work from a thread of its own. Both
// take uiLock around the work, so only one thread at a time touches the frame, the controls
// and the window. Calls to the host (gestures, automation) never run under that lock: they are
// posted to it and made once the lock is let go, so a host that holds a lock of its own while
// it calls into the plug-in cannot deadlock with the editor. They are made on the host's own
// thread (its idle call) whenever the host idles; on the back end's thread only when the host
// has not idled for a second or never did.
#pragma once

#include <atomic>
#include <thread>

#include "gui/ui_lock.h"

class CFrame;

class CGuiEditor {
public:
    CGuiEditor();
    virtual ~CGuiEditor();
    CGuiEditor(const CGuiEditor&) = delete;
    CGuiEditor& operator=(const CGuiEditor&) = delete;

    // Records the calling thread as the user-interface thread; the derived editor makes the
    // frame inside parentWindow.
    virtual bool open(void* parentWindow);
    virtual void close();
    bool isOpen() const { return opened.load(std::memory_order_acquire); }
    // The host's periodic call: marks the caller as the user-interface thread and runs the
    // idle work.
    void idle();
    // An arrow key for the control under the mouse: direction +1 for up or right, -1 for down
    // or left; buttons holds the CButtonState modifiers. False when no control took it.
    bool onArrowKey(int direction, int buttons);
    // The host's knob mode (CKnobMode), until the next open makes it linear again.
    void setKnobMode(int mode);
    int getKnobMode() const;

    // Window events, then the editor's own idle work (idleWork), then drawing. Runs on the
    // thread that calls it, holding uiLock.
    void runIdleWork();
    // The back end's own thread, called often: fills in for the host's idle when the host has
    // not called it for a while, unless another thread holds uiLock.
    void fillInForHostIdle();

    CFrame* getFrame() const { return frame; }
    // Held by whichever thread works on the frame, its controls and its window.
    CUiLock& getUiLock() { return uiLock; }

protected:
    // Done at every idle before drawing (e.g. taking values recorded from other threads).
    virtual void idleWork() {}
    bool onUiThread() const { return std::this_thread::get_id() == uiThread.load(); }

    CFrame* frame = nullptr;
    CUiLock uiLock;

private:
    bool tryRunIdleWork();
    void runIdleWorkLocked();
    unsigned millisecondsSinceHostIdle() const;

    std::atomic<bool> opened{false};
    std::atomic<std::thread::id> uiThread{};
    std::atomic<long long> lastHostIdle{0};
    std::atomic<bool> hostIdled{false}; // since the last open
    bool inIdle = false;
};
