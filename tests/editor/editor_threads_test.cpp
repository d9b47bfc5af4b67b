// Parameter changes from other threads, and the real instrument behind the editor.
#include <thread>

#include "editor/label.h"
#include "tests/editor/editor_fixture.h"
#include "vst/tavorn_vst.h"
#include "vst/vst_editor.h"

// Drives an open editor from a second thread and checks what waits for idle and what takes effect
// at once. Changes from another thread are recorded and reach the controls at the next idle, while
// a change on the editor's own thread shows immediately. Closing drops what was recorded, and host
// calls left by another thread run at idle, not inside setParameter. The last test replaces the
// fake plug-in with the real instrument and compares the controls with it after a chunk load and a
// program change.
TEST_F(EditorFixture, ChangesFromAnotherThreadAreTakenAtTheNextIdle) {
    openEditor();
    std::thread audio([this] {
        for (int i = 0; i <= 1000; ++i)
            synth->setParameter(6, i / 1000.0f);
        synth->setParameter(18, 1.0f);
    });
    // Joining first makes the thread's writes visible here and ensures that one idle meets the
    // complete series, whose last value is 1.0.
    audio.join();
    EXPECT_EQ(editor()->getKnob(6)->getValue(), 0.25f) << "recorded only";
    EXPECT_EQ(editor()->getSwitch(18)->getValue(), 0.0f);
    editor()->idle();
    EXPECT_EQ(editor()->getKnob(6)->getValue(), 1.0f);
    EXPECT_EQ(editor()->getSwitch(18)->getValue(), 1.0f);
    EXPECT_STREQ(editor()->getLabel(6)->getText(), "1.0000");
    EXPECT_FALSE(editor()->getKnob(6)->isDirty());
}

TEST_F(EditorFixture, ChangesRecordedBeforeACloseDoNotReachTheNextOpen) {
    openEditor();
    // Calls the editor directly, so the plug-in's own value stays as it was and 1.0 exists just as
    // a recorded change.
    std::thread([this] { synth->vstEditor()->setParameter(6, 1.0f); }).join();
    editor()->close();
    synth->values[6] = 0.5f;
    openEditor();
    EXPECT_EQ(editor()->getKnob(6)->getValue(), 0.5f);
}

TEST_F(EditorFixture, HostCallsLeftByTheBackEndsThreadDoNotRunInsideTheHostsSetParameter) {
    openEditor();
    // The back end's thread, filling in for a host that does not idle, handled a drag: its
    // beginEdit waits for the host.
    bool ran = false;
    std::thread([&] {
        // Without this, a call posted by a thread that does not hold the lock would run at once.
        CUiLock::LeavePosted forTheHost;
        editor()->getUiLock().post([&ran] { ran = true; });
    }).join();
    // The host, holding a lock of its own, sets a parameter on its thread.
    synth->setParameter(6, 0.5f);
    EXPECT_FALSE(ran) << "a host call from inside setParameter would wait on the host's lock";
    EXPECT_EQ(editor()->getKnob(6)->getValue(), 0.5f);
    editor()->idle();
    EXPECT_TRUE(ran) << "the host's next idle makes the call";
}

namespace {

// Copies the bank out of the memory getChunk points to; a size of zero or less gives an empty
// vector.
std::vector<unsigned char> bankChunk(CTavornVst& synth) {
    void* data = nullptr;
    VstInt32 size = synth.getChunk(&data, false);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + (size > 0 ? size : 0));
}

} // namespace

TEST(EditorOnInstrument, ChunkLoadAndProgramChangeRefreshTheOpenEditor) {
    CTavornVst source(nullptr);
    for (int i = 0; i < 64; ++i)
        source.setParameter(i, (i % 5) / 4.0f);
    std::vector<unsigned char> chunk = bankChunk(source);
    ASSERT_FALSE(chunk.empty());

    CTavornVst synth(nullptr, createVstEditor);
    CTavornEditor* editor = &static_cast<CVstEditor*>(synth.getEditor())->getTavornEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(1)));
    editor->idle();
    ASSERT_GT(synth.setChunk(chunk.data(), (VstInt32)chunk.size(), false), 0);
    editor->idle();
    char text[128];
    for (int i = 0; i < 64; ++i) {
        float value = synth.getParameter(i);
        // A null knob means that the parameter is shown by a switch.
        if (CControl* knob = editor->getKnob(i)) {
            EXPECT_EQ(knob->getValue(), value) << i;
            synth.getParameterDisplay(i, text);
            // Puts the expected text through the label's own rules, since a label keeps seven
            // characters and shows dashes for an empty text.
            CLabel probe({0, 0, 44, 14});
            probe.setText(text);
            EXPECT_STREQ(editor->getLabel(i)->getText(), probe.getText()) << i;
        } else {
            EXPECT_EQ(editor->getSwitch(i)->getValue(), value >= 0.5f ? 1.0f : 0.0f) << i;
        }
    }
    synth.setProgram(5);
    editor->idle();
    for (int i = 0; i < 64; ++i) {
        if (CControl* knob = editor->getKnob(i)) {
            EXPECT_EQ(knob->getValue(), synth.getParameter(i)) << "program change, " << i;
        }
    }
    editor->close();
}
