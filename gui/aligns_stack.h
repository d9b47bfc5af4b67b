// Marks a function that code outside the plug-in calls (the host, the window system) on 32-bit
// x86: it starts by aligning the stack to 16 bytes, which the 32-bit calling convention does not
// promise and the code below it relies on (see cmake/compiler_flags.cmake).
#pragma once

#if defined(__i386__)
#define TAVORN_ALIGNS_STACK __attribute__((force_align_arg_pointer))
#else
#define TAVORN_ALIGNS_STACK
#endif
