// What every program of a sanitizer build starts its runtime with (cmake/Sanitizers.cmake links
// this file into each one). ASAN_OPTIONS, LSAN_OPTIONS and TSAN_OPTIONS are read after these and
// still win. Each setting says why it is here; a report from our own code always fails a run.
#include <cstring>

#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
// intercept_tls_get_addr=0: GCC 12's runtime watches every first touch of a library's
// thread-local block, and when the block starts 16 bytes past a page it takes the 16 bytes before
// it for the block header glibc 2.19 wrote there, and records whatever it finds as the block's
// bounds. The leak checker then scans that made-up range at exit and faults ("LeakSanitizer has
// encountered a fatal error") after every test has passed. Mesa's rasteriser touches libLLVM's
// thread-local block when it compiles its first shader, and where that block lands moves with
// the allocations made before it, so a GL test hit it now and then. Without the interceptor the
// leak checker still finds everything those blocks point to: they are heap blocks reached from
// the thread's table of them. tests/sanitizers keeps the fault reproduced.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

// libdbus, which SDL opens for the screen saver and input methods, loses a 1032-byte block that no
// pointer reaches at exit; neither SDL nor we can free it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Mesa's DRI driver keeps a few blocks in its globals for the life of the process, and the window
// system unloads the driver when the display closes. The leak checker, run after that, finds the
// blocks with nothing pointing at them and no library to name in their stacks, so no suppression
// can hold them. Kept mapped until exit, the driver's globals still reach them and nothing is
// reported; a block the driver really loses is then reported under its name.
extern "C" int dlclose(void* handle) {
    static const auto next = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library != nullptr && library->l_name != nullptr &&
        std::strstr(library->l_name, "/dri/") != nullptr)
        return 0;
    return next(handle);
}
#endif

#if defined(__SANITIZE_THREAD__)
// Mesa's rasteriser destroys a fence's mutex and condition variable on the game's thread while its
// own worker thread may still be inside them: two races within swrast_dri.so, between its own
// threads, that the game cannot reach. Mesa is not built with the sanitizer, so the only accesses
// seen there are its calls to the threads library; our threads never run inside the driver.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }
#endif
