#include "gui/win32/module_handle.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Written once when the library is loaded, before any instance exists; read-only afterwards.
void* moduleHandle = nullptr;

} // namespace

void* tavornModuleHandle() {
#ifdef _WIN32
    if (!moduleHandle)
        return (void*)GetModuleHandleA(nullptr);
#endif
    return moduleHandle;
}

void setTavornModuleHandle(void* handle) {
    moduleHandle = handle;
}
