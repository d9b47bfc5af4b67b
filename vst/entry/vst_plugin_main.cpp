// The plug-in binary's exported entry point, VSTPluginMain, and the old name main at the same
// address; on Windows also the DLL's load notification, which keeps the module handle.
#include <new>

#include "engine/float_mode_guard.h"
#include "gui/aligns_stack.h"
#include "vst/tavorn_vst.h"

#ifdef TAVORN_WITH_EDITOR
#include "vst/vst_editor.h"
#endif

#ifdef _WIN32
#include "gui/win32/module_handle.h"
#include <windows.h>
#define TAVORN_EXPORT
#else
#define TAVORN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

#ifdef TAVORN_WITH_EDITOR
// Without memory for the editor the instance works without one (effFlagsHasEditor cleared).
AEffEditor* makeEditor(AudioEffect* effect) {
    try {
        return createVstEditor(effect);
    } catch (...) {
        return nullptr;
    }
}
constexpr CTavornVst::EditorFactory kEditorFactory = makeEditor;
#else
constexpr CTavornVst::EditorFactory kEditorFactory = nullptr;
#endif

} // namespace

extern "C" TAVORN_EXPORT TAVORN_ALIGNS_STACK AEffect* VSTCALLBACK
VSTPluginMain(audioMasterCallback host) {
    // A host that does not say its version (answers 0) is too old for a 2.4 plug-in.
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // The tables are built in the plug-in's own floating-point mode, not in the host's.
    CFloatModeGuard floatMode(CFloatModeGuard::Denormals::kKept);
    try {
        CTavornVst* synth = new CTavornVst(host, kEditorFactory);
        return synth->getAeffect();
    } catch (...) {
        // Out of memory (or any other failure) gives no plug-in; nothing may reach the host.
        return nullptr;
    }
}

#ifdef _WIN32
// Windows exports main through the .def file (main=VSTPluginMain).
extern "C" TAVORN_ALIGNS_STACK BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                   LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH)
        setTavornModuleHandle(instance); // the editor loads its bitmaps from the DLL's resources
    return TRUE;
}
#else
// main as a second symbol of the same function; C++ forbids declaring a function named main
// with this signature, so the alias takes the name through its assembler label. Weak, so that a
// program linking the entry point in (the fuzz targets) keeps its own main.
extern "C" TAVORN_EXPORT AEffect* vstMainAlias(audioMasterCallback host) __asm__("main")
    __attribute__((weak, alias("VSTPluginMain")));
#endif
