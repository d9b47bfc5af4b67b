// The audio thread's work for the real-time check, planned ahead so that running it allocates
// nothing: blocks of every size up to 1024 (and empty ones) rendered with processReplacing and
// process, note-ons and offs, every controller the instrument answers at low, middle and high
// values, MIDI program changes, every filter type in every mode, and every parameter at the ends
// and inside its range.
#pragma once

#include <memory>
#include <vector>

#include "tools/host_common/midi_event_list.h"

struct CRealtimeStep {
    enum class Action { kEvents, kReplacing, kAccumulating, kParameter };
    Action action;
    int index;   // kParameter: the parameter; kEvents: the event list
    float value; // kParameter: the normalised value
    int frames;  // kReplacing, kAccumulating: the block length
};

class CRealtimeScenario {
public:
    static constexpr int kMaxBlock = 1024;

    // numParams as the plug-in announces it; seed fixes the random choices.
    CRealtimeScenario(int numParams, unsigned seed);

    const std::vector<CRealtimeStep>& steps() const { return plan; }
    VstEvents* events(int index) { return eventLists[(size_t)index]->list(); }
    long frames() const { return totalFrames; }

private:
    void filterSweeps();
    void parameterSweep();
    void crowdedBlock();
    void block(int frames, bool replacing);
    void parameter(int index, float value);
    CMidiEventList& newEvents(size_t capacity);
    unsigned next();
    int blockLength();

    int numParams;
    unsigned state;
    long totalFrames = 0;
    std::vector<CRealtimeStep> plan;
    std::vector<std::unique_ptr<CMidiEventList>> eventLists;
};
