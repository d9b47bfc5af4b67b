// The module (DLL) instance handle of the loaded plug-in, from which the Win32 back end loads
// the editor's bitmaps. Part of the Win32 back end, not of the core library.
#pragma once

// The plug-in DLL's HINSTANCE, stored when the DLL is loaded; in a program that is not the
// plug-in DLL (tools) the program's own module.
void* tavornModuleHandle();

// Called by the DLL's load notification.
void setTavornModuleHandle(void* handle);
