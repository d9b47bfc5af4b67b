// Loads a VST 2.4 plug-in binary the way a host does (dlopen on Linux, LoadLibrary on Windows)
// and finds its entry point: VSTPluginMain first, then the old name main.
#pragma once

#include <string>

#include "vst/aeffect.h"

using VstPluginMainProc = AEffect*(VSTCALLBACK*)(audioMasterCallback host);

class CPluginLibrary {
public:
    CPluginLibrary() = default;
    ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // Loads the binary; on failure returns false and error() says why.
    bool load(const std::string& path);
    void unload();

    bool isLoaded() const { return handle != nullptr; }
    // The entry point (VSTPluginMain, else main), or null when the binary has neither.
    VstPluginMainProc entry() const;
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    const std::string& error() const { return lastError; }

private:
    void* handle = nullptr;
    std::string lastError;
};
