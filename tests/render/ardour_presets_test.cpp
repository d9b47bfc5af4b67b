// tavorn-render --save-ardour-presets: the bank's programs added to Ardour's presets file of the
// plug-in, keeping the presets a user saved there. (Ardour loading them: tests/hosts/ardour.sh.)
#include <gtest/gtest.h>

#include <string>

#include "tests/render/render_tool_fixture.h"
#include "tools/render/render_error.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa". The tags counted below cannot overlap themselves.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(RenderTool, ArdourPresetsAddTheBankAndKeepTheUsersPresets) {
    const std::string mine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VSTPresets>\n"
                             "  <ChunkPreset uri=\"VST:1366838626:x1\" version=\"1\" "
                             "label=\"My Sound\" numParams=\"64\">AAAA</ChunkPreset>\n"
                             "</VSTPresets>\n";
    std::string file = path("presets/vst-1366838626");
    std::string bank = std::string(TAVORN_SOURCE_DIR) + "/examples/factory.fxb";
    CRun fresh = run("--preset " + bank + " --save-ardour-presets " + path("new/vst"));
    ASSERT_EQ(fresh.exitCode, 0) << fresh.output;
    std::string written = text(read(path("new/vst")));
    EXPECT_EQ(occurrences(written, "<ChunkPreset "), 128u);
    EXPECT_NE(written.find("label=\"Acid Bass\" numParams=\"64\">QWNpZCBCYXNz"),
              std::string::npos); // the program chunk starts with the program's name

    // Run for its side effect: write() opens an ofstream, which cannot create a missing directory,
    // so "presets" has to exist before the user's file is put there.
    ASSERT_EQ(run("--save-ardour-presets " + path("presets/x")).exitCode, 0); // makes the folder
    write("presets/vst-1366838626", Bytes(mine.begin(), mine.end()));
    ASSERT_EQ(run("--preset " + bank + " --save-ardour-presets " + file).exitCode, 0);
    std::string merged = text(read(file));
    // The 14 characters dropped are the closing tag (13) and its newline. rfind from position 0 is
    // a starts-with test, so everything before the closing tag must survive byte for byte.
    EXPECT_EQ(merged.rfind(mine.substr(0, mine.size() - 14), 0), 0u) << "the user's preset first";
    // The 128 programs of the bank plus the one preset already saved.
    EXPECT_EQ(occurrences(merged, "<ChunkPreset "), 129u);
    // A single closing tag shows that the new entries went inside the existing root element, not
    // after it.
    EXPECT_EQ(occurrences(merged, "</VSTPresets>"), 1u);
    // Written again, nothing is added twice.
    ASSERT_EQ(run("--preset " + bank + " --save-ardour-presets " + file).exitCode, 0);
    EXPECT_EQ(text(read(file)), merged);

    // Well-formed XML with another root element; the refusal must also leave its bytes as they
    // were.
    write("other.xml", Bytes{'<', 'x', '/', '>'});
    CRun refused = run("--save-ardour-presets " + path("other.xml"));
    EXPECT_EQ(refused.exitCode, kExitBadPreset);
    EXPECT_NE(refused.output.find("not an Ardour VST presets file"), std::string::npos);
    EXPECT_EQ(text(read(path("other.xml"))), "<x/>");
}

} // namespace
