// The thread stress test: a VST 2.4 plug-in binary (built with ThreadSanitizer) driven from
// several threads at once, as hosts drive it. Three scenarios, one per run:
//
//   render-while-editing     the audio thread renders notes, controllers and program changes
//                            while two threads set parameters, one switches programs, renames
//                            them and loads program and bank chunks, and the user-interface
//                            thread opens, idles and closes the editor and drags its knobs (the
//                            editor's own thread handles some drags while the host does not
//                            idle). No sample may be non-finite.
//   parameter-from-ui-thread the user-interface thread sets a parameter (or loads a program
//                            chunk) with the editor open while two instances render in lockstep;
//                            the audio thread does the same to the second instance at its next
//                            block. After the dust settles both must sound the same and report
//                            the same values: a change lost to the audio thread shows as a
//                            difference.
//   editor-drag-under-host-lock  the host's user-interface thread holds its own lock while it
//                            calls setParameter, and takes it for begin/end edit and
//                            automation, while the editor's thread handles drags.
//
// A watchdog ends the run when a thread stops making progress (a deadlock).
//
//   tavorn-thread-stress PLUGIN SCENARIO [--seconds S] [--trials N]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/threads/stress_session.h"

namespace {

bool parse(int argc, char** argv, StressOptions& options) {
    if (argc < 3)
        return false;
    options.plugin = argv[1];
    options.scenario = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--trials") == 0)
            options.trials = std::atoi(argv[i + 1]);
        else
            return false;
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    StressOptions options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s PLUGIN render-while-editing|parameter-from-ui-thread|"
                     "editor-drag-under-host-lock [--seconds S] [--trials N]\n",
                     argv[0]);
        return 2;
    }
    CPluginLibrary library;
    if (!library.load(options.plugin)) {
        std::fprintf(stderr, "cannot load %s: %s\n", options.plugin.c_str(),
                     library.error().c_str());
        return 1;
    }
    int status = 2;
    if (options.scenario == "render-while-editing")
        status = renderWhileEditing(library.entry(), options);
    else if (options.scenario == "parameter-from-ui-thread")
        status = parameterFromUiThread(library.entry(), options);
    else if (options.scenario == "editor-drag-under-host-lock")
        status = editorDragUnderHostLock(library.entry(), options);
    else
        std::fprintf(stderr, "unknown scenario %s\n", options.scenario.c_str());
    std::printf("%s %s\n", options.scenario.c_str(), status == 0 ? "passed" : "FAILED");
    return status;
}
