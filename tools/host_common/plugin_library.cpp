/*
 * Owns one operating-system library handle, replaced by each load and released by unload or the
 * destructor. A load counts as successful only if the binary also has an entry point.
 */
#include "tools/host_common/plugin_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

CPluginLibrary::~CPluginLibrary() {
    unload();
}

bool CPluginLibrary::load(const std::string& path) {
    unload();
#ifdef _WIN32
    handle = (void*)LoadLibraryA(path.c_str());
    if (!handle)
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call;
    // RTLD_LOCAL keeps one plug-in's exports from satisfying another's references.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        lastError = message ? message : "dlopen failed";
    }
#endif
    if (handle && !entry()) {
        lastError = "no VSTPluginMain or main export in " + path;
        unload();
    }
    return handle != nullptr;
}

// Pointers obtained from entry() or symbol() are invalid afterwards, so plug-in instances must be
// closed first.
void CPluginLibrary::unload() {
    if (!handle)
        return;
#ifdef _WIN32
    FreeLibrary((HMODULE)handle);
#else
    dlclose(handle);
#endif
    handle = nullptr;
}

void* CPluginLibrary::symbol(const char* name) const {
    if (!handle)
        return nullptr;
#ifdef _WIN32
    return (void*)GetProcAddress((HMODULE)handle, name);
#else
    return dlsym(handle, name);
#endif
}

VstPluginMainProc CPluginLibrary::entry() const {
    void* address = symbol("VSTPluginMain");
    if (!address)
        address = symbol("main");
    return reinterpret_cast<VstPluginMainProc>(address);
}
