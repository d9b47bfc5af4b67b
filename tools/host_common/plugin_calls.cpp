/*
 * Turns each host-to-plug-in call into either a hand-built stack frame or an ordinary function
 * call, chosen at compile time. On 32-bit x86 Windows the wrappers pack their arguments into an
 * array of 4-byte words, and one of two assembly helpers copies these to a deliberately misaligned
 * stack and jumps to the plug-in. The helpers differ only in where they pick up the result: eax or
 * the x87 stack. Other targets call through the same pointers directly, so callers see one
 * interface. No wrapper checks its record or function pointer for null; that is the caller's part.
 */
#include "tools/host_common/plugin_calls.h"

#if defined(__i386__) && defined(_WIN32)

#include <cstdint>
#include <cstring>

namespace {

// Copies count argument words (the first lowest, as cdecl pushes them) onto a stack whose
// pointer sits 4 bytes past a 16-byte boundary, and calls the function in ebx from there. edi
// keeps the stack pointer across the call (the callee saves it).
#define TAVORN_CALL_OFF_ALIGNMENT                                                                  \
    "movl %%esp, %%edi\n\t"                                                                        \
    "leal (,%%ecx,4), %%eax\n\t"                                                                   \
    "subl %%eax, %%esp\n\t"                                                                        \
    "andl $-16, %%esp\n\t"                                                                         \
    "subl $12, %%esp\n\t"                                                                          \
    "xorl %%eax, %%eax\n\t"                                                                        \
    "1:\n\t"                                                                                       \
    "cmpl %%ecx, %%eax\n\t"                                                                        \
    "jae 2f\n\t"                                                                                   \
    "movl (%%esi,%%eax,4), %%edx\n\t"                                                              \
    "movl %%edx, (%%esp,%%eax,4)\n\t"                                                              \
    "incl %%eax\n\t"                                                                               \
    "jmp 1b\n\t"                                                                                   \
    "2:\n\t"                                                                                       \
    "call *%%ebx\n\t"                                                                              \
    "movl %%edi, %%esp\n\t"

// The callee may change edx and the xmm registers under cdecl, while edi is overwritten by the
// saved stack pointer. The memory clobber makes the compiler store the words array before the call
// and reload whatever the plug-in may have written.
#define TAVORN_CALL_CLOBBERS                                                                       \
    "edx", "edi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"

// A function returning an integer or a pointer (in eax), or nothing.
[[gnu::noinline]] uint32_t callForWord(const void* function, const uint32_t* words,
                                       uint32_t count) {
    uint32_t result = 0;
    // count is an in/out operand because the callee is free to destroy ecx; its value afterwards
    // is not used. ebx and esi can be plain inputs since cdecl makes the callee restore them.
    __asm__ volatile(TAVORN_CALL_OFF_ALIGNMENT
                     : "=a"(result), "+c"(count)
                     : "b"(function), "S"(words)
                     : TAVORN_CALL_CLOBBERS);
    return result;
}

// A function returning a float (on the x87 stack).
[[gnu::noinline]] float callForFloat(const void* function, const uint32_t* words, uint32_t count) {
    float result = 0.0f;
    // The result is taken from the top of the x87 stack, so eax is no output here and has to be
    // named as a clobber: the copy loop uses it as its counter.
    __asm__ volatile(TAVORN_CALL_OFF_ALIGNMENT
                     : "=t"(result), "+c"(count)
                     : "b"(function), "S"(words)
                     : "eax", TAVORN_CALL_CLOBBERS);
    return result;
}

// Reinterprets the bits instead of converting the value, so 1.0f becomes 0x3F800000 and not 1. An
// argument that is not exactly 4 bytes wide stops the build, as it would shift all the arguments
// after it.
template <typename T> uint32_t word(T value) {
    static_assert(sizeof(T) == sizeof(uint32_t));
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <typename Function> const void* address(Function function) {
    return reinterpret_cast<const void*>(function);
}

} // namespace

namespace plugin_calls {

AEffect* entry(VstPluginMainProc main, audioMasterCallback host) {
    const uint32_t words[] = {word(host)};
    return reinterpret_cast<AEffect*>(callForWord(address(main), words, 1));
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                   float opt) {
    // The order is that of the dispatcher's parameters: word 0 ends up at the lowest address,
    // where cdecl expects the first argument. The count of 6 below has to match this array.
    const uint32_t words[] = {word(e),     word(opcode), word(index),
                              word(value), word(ptr),    word(opt)};
    return static_cast<VstIntPtr>(callForWord(address(e->dispatcher), words, 6));
}

void process(AEffectProcessProc proc, AEffect* e, float** inputs, float** outputs,
             VstInt32 frames) {
    const uint32_t words[] = {word(e), word(inputs), word(outputs), word(frames)};
    // The process functions return nothing, so whatever is left in eax is ignored.
    callForWord(address(proc), words, 4);
}

void setParameter(AEffect* e, VstInt32 index, float value) {
    const uint32_t words[] = {word(e), word(index), word(value)};
    callForWord(address(e->setParameter), words, 3);
}

float getParameter(AEffect* e, VstInt32 index) {
    const uint32_t words[] = {word(e), word(index)};
    // cdecl returns a float on the x87 stack; callForWord would read a meaningless eax and leave
    // the value behind on that stack.
    return callForFloat(address(e->getParameter), words, 2);
}

} // namespace plugin_calls

#else

namespace plugin_calls {

AEffect* entry(VstPluginMainProc main, audioMasterCallback host) {
    return main(host);
}

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                   float opt) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

void process(AEffectProcessProc proc, AEffect* e, float** inputs, float** outputs,
             VstInt32 frames) {
    proc(e, inputs, outputs, frames);
}

void setParameter(AEffect* e, VstInt32 index, float value) {
    e->setParameter(e, index, value);
}

float getParameter(AEffect* e, VstInt32 index) {
    return e->getParameter(e, index);
}

} // namespace plugin_calls

#endif
