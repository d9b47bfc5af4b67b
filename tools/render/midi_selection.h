// Chooses what of a MIDI song reaches a monophonic instrument. Files made for General MIDI
// modules spread their parts over channels (drums on 10), switch sounds with program changes
// and set levels with controllers; the instrument plays whatever it receives on one voice. By
// default a song with notes on several channels plays every channel but 10.
#pragma once

#include <set>
#include <string>

#include "tools/render/midi_file.h"

struct CMidiSelection {
    static constexpr int kAutomatic = 0; // one channel as it is; several: all but the drums
    static constexpr int kAllChannels = -1;

    int channel = kAutomatic; // or 1..16
    bool ignoreProgramChanges = false;
    std::set<int> ignoredControllers;

    // Removes the messages the selection leaves out. Returns a one-line notice when the song
    // has notes on several channels and no channel was chosen (which channels, how many notes
    // each, which play and how to choose), else "". Throws CRenderError (kExitUsage) when the
    // chosen channel has no notes.
    std::string apply(CMidiSong& song, const std::string& fileName) const;
};
