// Gives back what the C++ runtime linked into the plug-in binary keeps for the life of the
// process: libstdc++'s emergency pool, about 72 KB set aside for throwing when memory runs out.
// Unloading frees nothing of it, so without this every load and unload (a host scanning its
// plug-in folder does one per plug-in) leaves a pool behind.
//
// Only for a plug-in binary with the runtime linked in (the build defines
// TAVORN_STATIC_CXX_RUNTIME then): a runtime shared with the host must keep its pool.
#include <version> // says which C++ runtime this is

#if defined(__GLIBCXX__) && defined(TAVORN_STATIC_CXX_RUNTIME)

namespace __gnu_cxx {
// libstdc++'s own release of its emergency pool, meant for leak checkers at exit; it has no
// header. This binary links the runtime statically, so the call frees this binary's pool only.
void __freeres() noexcept;
} // namespace __gnu_cxx

namespace {

// The pool is only safe to free when no exception can be in flight in it or be thrown into it
// afterwards. This object is constructed before every other static object of the binary, so it
// is destroyed after all of them, at unload or exit, when no code of the plug-in runs any more.
struct CRuntimeRelease {
    CRuntimeRelease() = default;
    CRuntimeRelease(const CRuntimeRelease&) = delete;
    CRuntimeRelease& operator=(const CRuntimeRelease&) = delete;
    ~CRuntimeRelease() { __gnu_cxx::__freeres(); }
};

__attribute__((init_priority(101))) CRuntimeRelease runtimeRelease;

} // namespace

#endif
