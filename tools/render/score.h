// A small text score for writing MIDI files by hand. One directive per line, # starts a
// comment:
//   ticks 480            ticks per quarter note (before the first event)
//   track NAME           a new track; its cursor starts at 0
//   tempo BPM, meter N/D at the cursor
//   channel 1..16, velocity 1..127, gate FRACTION (of each note's length; above 1 overlaps)
//   step LENGTH          the length of a note token without its own (1/8, 1/4., 3/16, 2/1)
//   program N            program change (0..127) at the cursor
//   cc NUMBER VALUE      controller at the cursor
//   sweep NUMBER FROM TO LENGTH   controller ramp from the cursor on (the cursor stays)
//   rest LENGTH          moves the cursor on
//   notes TOKENS [*N]    note tokens, the whole line N times: C4 (= key 60), Eb2, F#3:1/4 with its
//                        own length, C3! accented, r a rest, - holds the previous note a step
#pragma once

#include <string>

#include "tools/render/midi_writer.h"

class CScore {
public:
    // Throws CRenderError (kExitUsage) with "fileName:line: problem".
    static CMidiFileWriter compile(const std::string& text, const std::string& fileName);
};
