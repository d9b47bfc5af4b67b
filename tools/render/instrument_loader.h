// Loads a VST 2.4 binary and creates one instance, refusing binaries that are not instruments.
#pragma once

#include <memory>
#include <string>

#include "tools/host_common/host_callback.h"
#include "tools/host_common/plugin_instance.h"
#include "tools/host_common/plugin_library.h"

class CInstrumentLoader {
public:
    // Throws CRenderError: kExitUnreadable when the file is missing, kExitBadPlugin when it is
    // not a loadable VST 2.4 instrument with stereo (or mono) output.
    CInstrumentLoader(const std::string& path, float sampleRate, VstInt32 blockSize);

    CPluginInstance& instance() { return *plugin; }
    CHostCallback& host() { return hostCallback; }

    // The TavornMicro binary that came with this program: beside the executable, installed with
    // it, else where the build put it.
    static std::string defaultPluginPath();

private:
    CHostCallback hostCallback;
    CPluginLibrary library;
    std::unique_ptr<CPluginInstance> plugin;
};
