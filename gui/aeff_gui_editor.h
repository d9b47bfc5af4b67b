// The toolkit's editor base: owns the frame while the editor is open, keeps the knob mode,
// brackets gestures for the host and runs the idle work (window events, then drawing).
//
// Threads: the host's editor requests come on its user-interface thread. A back end whose host
// may not call idle often enough (X11) also runs the idle work from a thread of its own. Both
// take uiLock around the work, so only one thread at a time touches the frame, the controls
// and the window. Calls to the host (gestures, automation) never run under that lock: they are
// posted to it and made by the same thread once it has let go, so a host that holds a lock of
// its own while it calls into the plug-in cannot deadlock with the editor.
#pragma once

#include <atomic>
#include <thread>

#include "gui/ui_lock.h"
#include "vst/audio_effect.h"

class CFrame;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // Records the parent window and the calling thread as the user-interface thread.
    bool open(void* parentWindow) override;
    void close() override;
    bool isOpen() const override { return opened.load(std::memory_order_acquire); }
    // The host's periodic call: marks the caller as the user-interface thread and runs the
    // idle work.
    void idle() override;
    bool onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool setKnobMode(VstInt32 mode) override;
    int getKnobMode() const { return knobMode; }

    // Window events, then the editor's own idle work (idleWork), then drawing. Runs on the
    // thread that calls it, holding uiLock.
    void runIdleWork();
    // The back end's own thread: runs the idle work unless another thread holds uiLock.
    bool tryRunIdleWork();

    // Bracket a user's gesture for the host (posted to uiLock, as every call to the host).
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);
    CFrame* getFrame() const { return frame; }
    // Held by whichever thread works on the frame, its controls and its window.
    CUiLock& getUiLock() { return uiLock; }
    // Milliseconds since the host last called idle, for back ends that fill in for it.
    unsigned millisecondsSinceHostIdle() const;

protected:
    // Done at every idle before drawing (e.g. taking values recorded from other threads).
    virtual void idleWork() {}
    bool onUiThread() const { return std::this_thread::get_id() == uiThread.load(); }

    CFrame* frame = nullptr;
    int knobMode = 2; // linear
    CUiLock uiLock;

private:
    void runIdleWorkLocked();

    std::atomic<bool> opened{false};
    std::atomic<std::thread::id> uiThread{};
    std::atomic<long long> lastHostIdle{0};
    bool inIdle = false;
};
