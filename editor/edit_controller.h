// What the editor edits: the instrument's parameters as a host sees them, a normalised value
// from 0 to 1 and a display text each, changed by the user in gestures. Each plug-in format's
// adapter implements it (the VST 2.4 one, an LV2 UI); the editor reaches the instrument through
// nothing else.
#pragma once

#include <atomic>

class CEditController {
public:
    // Told of every change of a parameter's value (by the host, automation, a loaded chunk, a
    // program change or the editor itself), on whichever thread made it.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged(int index, float value) = 0;
    };

    // The size of the buffer getDisplay writes into.
    static constexpr int kDisplaySize = 128;

    virtual ~CEditController() = default;

    virtual float getValue(int index) = 0;
    // A change the user made: the instrument takes it and the host hears of it.
    virtual void setValue(int index, float value) = 0;
    // The instrument's text for the parameter's current value, into kDisplaySize bytes.
    virtual void getDisplay(int index, char* text) = 0;
    // Bracket a user's gesture on one parameter; every setValue of it lies between.
    virtual void beginGesture(int index) = 0;
    virtual void endGesture(int index) = 0;
    // The editor's window has a new size in screen pixels (it opened or went on at another
    // scale than first said): a host that can is asked to fit its window.
    virtual void sizeChanged(int /*width*/, int /*height*/) {}

    // The one listener (the open editor), or null.
    void setListener(Listener* newListener) { listener.store(newListener); }

protected:
    void notifyChanged(int index, float value) {
        if (Listener* current = listener.load())
            current->parameterChanged(index, value);
    }

private:
    std::atomic<Listener*> listener{nullptr};
};
