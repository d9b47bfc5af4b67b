// The text score compiler behind tavorn-score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render/score.h"

namespace {

// The track-name meta events (FF 03) of a MIDI file, in file order.
std::vector<std::string> trackNames(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> names;
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x03 && i + 3 + bytes[i + 2] <= bytes.size())
            names.emplace_back(bytes.begin() + (long)i + 3,
                               bytes.begin() + (long)i + 3 + bytes[i + 2]);
    return names;
}

} // namespace

TEST(Score, TrackNameIsTheRestOfTheLineWithoutCommentOrSurroundingSpace) {
    const char* text = "track  Lead Line  # the tune\n"
                       "notes C4\n"
                       "track tr\r\n" // a name that is part of the word "track"
                       "notes E4\n"
                       "track\n"
                       "notes G4\n";
    std::vector<uint8_t> bytes = CScore::compile(text, "song.txt").bytes();
    EXPECT_EQ(trackNames(bytes), (std::vector<std::string>{"Lead Line", "tr"}));
}
