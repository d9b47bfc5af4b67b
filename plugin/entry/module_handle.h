// The module (DLL) instance handle of the loaded plug-in, for loading its Windows resources.
#pragma once

// Windows: the plug-in DLL's HINSTANCE, stored when the DLL is loaded; in a program that is not
// the plug-in DLL (tests, tools) the program's own module. Linux: null, there are no resources.
void* tavornModuleHandle();

// Called by the DLL's load notification.
void setTavornModuleHandle(void* handle);
