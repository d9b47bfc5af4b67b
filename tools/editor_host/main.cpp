// The editor host: loads a plug-in binary, opens its editor in a window of its own and keeps
// it running as a host would (effEditIdle every 30 ms, or never with --no-idle), until it gets
// SIGTERM (or SIGINT), the time runs out, or a --drag it sends itself is done. Then it saves a
// screenshot and what the plug-in reported.
//
//   tavorn-editor-host PLUGIN OUTDIR [--no-idle] [--seconds N] [--drag X Y DX DY]
//                      [--display-may-vanish]   (no screenshot when the X server went away)
//   tavorn-editor-host PLUGIN --no-display    effEditOpen without a display must give 0
//
// OUTDIR (created when missing) receives: ready (once the editor is open and drawn), window.ppm
// (the screenshot) and values.txt: one line per parameter "index value automations lastAutomated",
// where value is the plug-in's getParameter and lastAutomated the last value reported with
// audioMasterAutomate (or the value when none was), then "beginEdit N" and "endEdit N".
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tools/editor_host/host_window.h"
#include "tools/editor_host/ppm_file.h"
#include "tools/host_common/plugin_instance.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

constexpr int kIdleIntervalMs = 30;
constexpr int kIdlesBeforeReady = 5;

struct Options {
    std::string plugin;
    std::string outDir;
    bool noIdle = false;
    bool noDisplay = false;
    bool displayMayVanish = false;
    double seconds = 60;
    bool drag = false;
    int dragX = 0, dragY = 0, dragDx = 0, dragDy = 0;
};

const char* const kUsage =
    "usage: tavorn-editor-host PLUGIN OUTDIR [options]\n"
    "       tavorn-editor-host PLUGIN --no-display\n"
    "Opens the editor of a VST 2.4 plug-in binary in a window of its own, as a host does, until\n"
    "SIGTERM or SIGINT, the time runs out, or a --drag is done; then saves into OUTDIR (created\n"
    "when missing) a screenshot, window.ppm, and values.txt: per parameter \"index value\n"
    "automations lastAutomated\", then the beginEdit and endEdit counts. OUTDIR/ready appears\n"
    "once the editor is open and drawn.\n"
    "\n"
    "  --no-idle             never call effEditIdle (the editor must draw by itself)\n"
    "  --seconds N           keep the editor open N seconds (default 60)\n"
    "  --drag X Y DX DY      drag the mouse from X,Y by DX,DY in the window, then stop\n"
    "  --display-may-vanish  no screenshot is fine (the X server may go away on purpose)\n"
    "  --no-display          check that effEditOpen without a display gives 0\n"
    "  -h, --help            this text\n";

bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

bool parse(int argc, char** argv, Options& o) {
    if (argc < 3)
        return false;
    o.plugin = argv[1];
    int i = 2;
    if (std::strcmp(argv[2], "--no-display") == 0) {
        o.noDisplay = true;
        return true;
    }
    o.outDir = argv[i++];
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-idle") == 0) {
            o.noIdle = true;
        } else if (std::strcmp(argv[i], "--display-may-vanish") == 0) {
            o.displayMayVanish = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            o.seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--drag") == 0 && i + 4 < argc) {
            o.drag = true;
            o.dragX = std::atoi(argv[++i]);
            o.dragY = std::atoi(argv[++i]);
            o.dragDx = std::atoi(argv[++i]);
            o.dragDy = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs the host's side for ms milliseconds: window events and, unless switched off, idle.
void run(CPluginInstance& instance, CHostWindow& window, bool idle, int ms) {
    for (int elapsed = 0; elapsed < ms; elapsed += kIdleIntervalMs) {
        window.pump();
        if (idle)
            instance.dispatch(effEditIdle);
        sleepMs(kIdleIntervalMs);
    }
}

bool writeValues(const std::string& path, CPluginInstance& instance) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    CHostCallback& host = instance.host();
    for (int i = 0; i < instance.effect()->numParams; ++i) {
        int automations = 0;
        float value = instance.getParameter(i);
        float last = value;
        for (const CHostCall& call : host.callsOf(audioMasterAutomate)) {
            if (call.index == i) {
                ++automations;
                last = call.opt;
            }
        }
        std::fprintf(file, "%d %.9g %d %.9g\n", i, value, automations, last);
    }
    std::fprintf(file, "beginEdit %d\nendEdit %d\n", host.countOf(audioMasterBeginEdit),
                 host.countOf(audioMasterEndEdit));
    return std::fclose(file) == 0;
}

int openWithoutDisplay(CPluginInstance& instance) {
    // Any window id: without a display the editor cannot use it and must say so.
    VstIntPtr opened = instance.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x400001));
    instance.dispatch(effEditIdle);
    instance.dispatch(effEditClose);
    std::printf("effEditOpen without a display: %ld\n", (long)opened);
    return opened == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code folderError;
    if (!options.noDisplay && !std::filesystem::is_directory(options.outDir) &&
        !std::filesystem::create_directories(options.outDir, folderError)) {
        std::fprintf(stderr, "cannot create the folder %s: %s\n", options.outDir.c_str(),
                     folderError.message().c_str());
        return 1;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    CPluginLibrary library;
    if (!library.load(options.plugin)) {
        std::fprintf(stderr, "cannot load %s: %s\n", options.plugin.c_str(),
                     library.error().c_str());
        return 1;
    }
    CHostCallback host;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::create(library, host);
    if (!instance) {
        std::fprintf(stderr, "no plug-in from %s\n", options.plugin.c_str());
        return 1;
    }
    instance->start(44100.0f, 512);
    if (options.noDisplay)
        return openWithoutDisplay(*instance);

    ERect* rect = nullptr;
    if (!instance->dispatch(effEditGetRect, 0, 0, &rect) || !rect) {
        std::fprintf(stderr, "the plug-in has no editor\n");
        return 1;
    }
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    std::unique_ptr<CHostWindow> window(CHostWindow::create(width, height));
    if (!window) {
        std::fprintf(stderr, "cannot open a window\n");
        return 1;
    }
    if (!instance->dispatch(effEditOpen, 0, 0, window->handle())) {
        std::fprintf(stderr, "effEditOpen failed\n");
        return 1;
    }
    // Without idle the editor's own thread has to draw it.
    run(*instance, *window, !options.noIdle, kIdleIntervalMs * kIdlesBeforeReady + 300);
    // Said before ready appears, so that a script waiting for ready finds it in the log.
    std::printf("editor open, %d x %d\n", width, height);
    std::fflush(stdout);
    if (FILE* ready = std::fopen((options.outDir + "/ready").c_str(), "w"))
        std::fclose(ready);

    auto start = std::chrono::steady_clock::now();
    bool dragged = false;
    while (!stopRequested) {
        if (options.drag && !dragged) {
            if (!window->drag(options.dragX, options.dragY, options.dragDx, options.dragDy)) {
                std::fprintf(stderr, "this platform cannot send the drag itself\n");
                return 1;
            }
            dragged = true;
            run(*instance, *window, !options.noIdle, 300);
            break;
        }
        run(*instance, *window, !options.noIdle, kIdleIntervalMs);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() > options.seconds)
            break;
    }
    run(*instance, *window, !options.noIdle, 300);

    std::vector<uint32_t> pixels;
    bool captured =
        window->capture(pixels) && writePpm(options.outDir + "/window.ppm", width, height, pixels);
    bool written = writeValues(options.outDir + "/values.txt", *instance);
    instance->dispatch(effEditClose);
    instance->close();
    if ((!captured && !options.displayMayVanish) || !written) {
        std::fprintf(stderr, "cannot write the results to %s\n", options.outDir.c_str());
        return 1;
    }
    return 0;
}
