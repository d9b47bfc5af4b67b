// The editor's bitmaps are decoded when an editor first opens, not when the plug-in is made,
// and one decoded copy serves every editor of the process.
#include <cstdlib>
#include <thread>
#include <vector>

#include "resources/bitmap_ids.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Any non-null parent opens an offscreen frame.
void* const kParent = reinterpret_cast<void*>(1);

} // namespace

// Follows the process-wide count through three plug-ins, two of which open an editor: 0 before any
// open, 3 while one is open, 1 when both are closed, 0 once the plug-ins are destroyed.
TEST(SharedBitmaps, NothingIsDecodedUntilAnEditorOpensThenOneCopyServesAll) {
    CHostCallback host;
    std::vector<std::unique_ptr<CFakeSynth>> synths;
    for (int i = 0; i < 3; ++i)
        synths.push_back(std::make_unique<CFakeSynth>(host));
    EXPECT_EQ(CBitmap::decodedCount(), 0) << "plug-ins without an open editor hold no bitmap";

    // The plug-ins own their editors, so these pointers are dead after synths.clear().
    CTavornEditor* first = synths[0]->tavornEditor();
    CTavornEditor* second = synths[1]->tavornEditor();
    ASSERT_TRUE(first->open(kParent));
    EXPECT_EQ(CBitmap::decodedCount(), 3); // background, knob strip, switch
    ASSERT_TRUE(second->open(kParent));
    EXPECT_EQ(CBitmap::decodedCount(), 3);
    // Equal pointers show that the copy is shared; equal pictures would not.
    EXPECT_EQ(first->getBackgroundBitmap(), second->getBackgroundBitmap());
    EXPECT_EQ(first->getKnob(0)->getBitmap(), second->getKnob(0)->getBitmap());
    EXPECT_EQ(first->getSwitch(8)->getBitmap(), second->getSwitch(8)->getBitmap());
    EXPECT_EQ(synths[2]->tavornEditor()->getBackgroundBitmap(), nullptr);

    // Closed editors give back the knob strip and the switch and keep the background.
    first->close();
    EXPECT_EQ(CBitmap::decodedCount(), 3) << "the second editor still holds them";
    second->close();
    EXPECT_EQ(CBitmap::decodedCount(), 1);
    // One reference for each of the two closed editors; the third never opened and holds none.
    EXPECT_EQ(first->getBackgroundBitmap()->getReferences(), 2);
    synths.clear();
    EXPECT_EQ(CBitmap::decodedCount(), 0) << "the last editor gone, nothing is held";
}

TEST(SharedBitmaps, AnotherScaleAtTheNextOpenReplacesTheBackground) {
    CHostCallback host;
    CFakeSynth synth(host);
    CTavornEditor* editor = synth.tavornEditor();
    ASSERT_TRUE(editor->open(kParent));
    editor->close();
    // Changed while the editor is closed but still holds its 1x background.
    setenv("TAVORN_UI_SCALE", "2", 1);
    ASSERT_TRUE(editor->open(kParent));
    unsetenv("TAVORN_UI_SCALE");
    EXPECT_EQ(editor->getBackgroundBitmap()->getResourceId(), bitmapIdAt(kBackgroundBitmapId, 2));
    // Background, knob strip and switch at 2x; a 1x background still held would make it 4.
    EXPECT_EQ(CBitmap::decodedCount(), 3) << "the 1x background was given back";
    editor->close();
}

TEST(SharedBitmaps, ThreadsTakingTheSameBitmapAtOnceDecodeItOnce) {
    constexpr int kThreads = 8;
    // One slot per thread, so the writes need no lock.
    CBitmap* taken[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&taken, i] {
            // The reference that comes with the pointer belongs to the caller, which must give it
            // back with forget.
            taken[i] = CBitmap::shared(kKnobBitmapId);
            // Each pair leaves the count as it was, and the thread's own reference keeps it above
            // zero. An update lost between threads would show in the total of 8 below.
            for (int n = 0; n < 1000; ++n) {
                taken[i]->remember();
                taken[i]->forget();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CBitmap::decodedCount(), 1);
    for (CBitmap* bitmap : taken)
        EXPECT_EQ(bitmap, taken[0]);
    EXPECT_TRUE(taken[0]->isLoaded());
    EXPECT_EQ(taken[0]->getReferences(), kThreads);
    // The eighth forget releases the bitmap, so the pointers must not be used after this loop.
    for (CBitmap* bitmap : taken)
        bitmap->forget();
    EXPECT_EQ(CBitmap::decodedCount(), 0);
}
