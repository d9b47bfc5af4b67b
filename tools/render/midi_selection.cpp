/*
 * Decides which channel messages of a song stay, by channel, program change and controller number.
 * Notes are counted per channel first, since both the automatic choice and the check of a chosen
 * channel depend on the counts. Only then are messages erased, so a refused selection leaves the
 * song untouched. Tempos, time signatures and the end tick are not changed.
 */
#include "tools/render/midi_selection.h"

#include <algorithm>
#include <array>

#include "tools/render/render_error.h"

namespace {

constexpr int kDrumChannel = 10; // General MIDI's percussion

int channelOf(const CMidiMessage& message) {
    return (message.status & 0x0F) + 1;
}

// A note-on with velocity 0 is a note-off by MIDI convention, so it is not counted.
bool isNoteOn(const CMidiMessage& message) {
    return (message.status & 0xF0) == 0x90 && message.data2 > 0;
}

// "1 (144 notes), 10 (210 notes)"
std::string channelList(const std::array<size_t, 17>& notes) {
    std::string list;
    for (int channel = 1; channel <= 16; ++channel)
        if (notes[(size_t)channel] > 0)
            list += (list.empty() ? "" : ", ") + std::to_string(channel) + " (" +
                    std::to_string(notes[(size_t)channel]) +
                    (notes[(size_t)channel] == 1 ? " note)" : " notes)");
    return list;
}

} // namespace

std::string CMidiSelection::apply(CMidiSong& song, const std::string& fileName) const {
    // Indexed by channel number 1 to 16; entry 0 stays unused.
    std::array<size_t, 17> notes{};
    for (const CMidiMessage& message : song.messages)
        notes[(size_t)channelOf(message)] += isNoteOn(message) ? 1 : 0;
    int channelsWithNotes =
        (int)std::count_if(notes.begin() + 1, notes.end(), [](size_t count) { return count > 0; });

    std::string notice;
    int only = channel;
    bool dropDrums = false;
    // Drums are dropped only when another channel has notes too. A file with notes on channel 10
    // alone has a count of 1 and plays as it is.
    if (channel == kAutomatic && channelsWithNotes > 1) {
        dropDrums = notes[kDrumChannel] > 0;
        notice = fileName + ": notes on channels " + channelList(notes) + "; playing all" +
                 (dropDrums ? " but 10 (General MIDI drums)" : "") +
                 " on one voice (--channel N plays one, --channel all every one)";
    } else if (channel > 0 && notes[(size_t)channel] == 0) {
        throw CRenderError(kExitUsage, fileName + ": --channel " + std::to_string(channel) +
                                           " has no notes; notes are on channels " +
                                           (channelsWithNotes ? channelList(notes) : "none"));
    }
    // From here 0 means no channel filter, which covers both the automatic choice and --channel
    // all.
    if (channel < 0 || channel == kAutomatic)
        only = 0;

    auto leftOut = [&](const CMidiMessage& message) {
        int kind = message.status & 0xF0;
        int from = channelOf(message);
        // The channel tests drop every kind of message, not just notes: controllers and pitch
        // bends of a silenced channel would otherwise still reach the instrument.
        return (only > 0 && from != only) || (dropDrums && from == kDrumChannel) ||
               (ignoreProgramChanges && kind == 0xC0) ||
               (kind == 0xB0 && ignoredControllers.count(message.data1) > 0);
    };
    // remove_if keeps the order of what remains, so the list stays sorted by tick.
    song.messages.erase(std::remove_if(song.messages.begin(), song.messages.end(), leftOut),
                        song.messages.end());
    return notice;
}
