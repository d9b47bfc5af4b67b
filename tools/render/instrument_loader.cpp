/*
 * Turns a plug-in file into a started instrument, or throws at the first check it fails. The
 * constructor goes from file to library to instance to instrument checks, and starts the plug-in
 * only after all have passed. The default path is searched for relative to the running executable,
 * with a build-time path as the last resort.
 */
#include "tools/render/instrument_loader.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "tools/render/render_error.h"

#ifndef TAVORN_DEFAULT_PLUGIN
#define TAVORN_DEFAULT_PLUGIN "TavornMicro.so"
#endif

CInstrumentLoader::CInstrumentLoader(const std::string& path, float sampleRate,
                                     VstInt32 blockSize) {
    // Checked before loading so that an unreadable path gets its own exit code instead of
    // kExitBadPlugin.
    if (::access(path.c_str(), R_OK) != 0)
        throw CRenderError(kExitUnreadable, path + ": no such readable file");
    if (!library.load(path))
        throw CRenderError(kExitBadPlugin, path + ": cannot load: " + library.error());
    plugin = CPluginInstance::create(library, hostCallback);
    if (!plugin)
        throw CRenderError(kExitBadPlugin, path + ": the entry point gave no VST 2.4 plug-in");
    AEffect* effect = plugin->effect();
    // Either sign is enough: the flag, or the category the plug-in reports.
    bool isSynth = (effect->flags & effFlagsIsSynth) != 0 ||
                   plugin->dispatch(effGetPlugCategory) == kPlugCategSynth;
    if (!isSynth)
        throw CRenderError(kExitBadPlugin, path + ": not an instrument (an effect plug-in)");
    if (effect->numOutputs < 1 || effect->numOutputs > 64 || !effect->processReplacing)
        throw CRenderError(kExitBadPlugin, path + ": has no usable audio output");
    plugin->start(sampleRate, blockSize);
}

std::string CInstrumentLoader::defaultPluginPath() {
    char self[PATH_MAX] = {};
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string folder(self, (size_t)length);
        // Keeps the trailing slash: "/usr/bin/x" becomes "/usr/bin/", and the second place then
        // gives /usr/lib/vst/TavornMicro.so.
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        // Beside the program, then where cmake --install puts the plug-in for <prefix>/bin:
        // <prefix>/lib/vst, or ~/.vst when the prefix is the home folder.
        for (const char* place : {"", "../lib/vst/", "../.vst/"}) {
            std::string candidate = folder + place + "TavornMicro.so";
            char resolved[PATH_MAX] = {};
            if (::access(candidate.c_str(), R_OK) == 0 && ::realpath(candidate.c_str(), resolved))
                return resolved;
        }
    }
    // Returned without a check; the constructor reports it if it cannot be read.
    return TAVORN_DEFAULT_PLUGIN;
}
