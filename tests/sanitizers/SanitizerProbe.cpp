// Small programs whose ends the sanitizer builds' settings are checked by (CMakeLists.txt here):
//   sanitizer-probe thread-block <library>  loads <library> (ThreadBlock.cpp) and makes its
//                                           thread-local block start 16 bytes past a page, where
//                                           the leak checker's guess of the block's bounds goes
//                                           wrong; prints where it landed and ends with 0, or 3
//                                           if the block could not be placed there
//   sanitizer-probe leak                    loses a block of our own, which must be reported
//   sanitizer-probe race                    two threads write one int unguarded, which must be
//                                           reported
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kMisreadOffset = 16; // where the runtime expects glibc 2.19's block header

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

int threadBlock(const char* path) {
    void* library = dlopen(path, RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "sanitizer-probe: %s\n", dlerror());
        return 2;
    }
    const auto size = reinterpret_cast<std::size_t (*)()>(dlsym(library, "qbThreadBlockSize"));
    const auto touch = reinterpret_cast<char* (*)()>(dlsym(library, "qbTouchThreadBlock"));
    if (size == nullptr || touch == nullptr) {
        std::fprintf(stderr, "sanitizer-probe: %s lacks the thread-block functions\n", path);
        return 2;
    }
    // The block is the next one the allocator hands out in its size class, and that class hands
    // its blocks out one stride apart: take blocks until the next one starts at the offset.
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    taken.push_back(std::malloc(size()));
    for (std::size_t i = 0; i < taken.capacity() - 1; ++i) {
        void* block = std::malloc(size());
        const std::uintptr_t stride = address(block) - address(taken.back());
        taken.push_back(block);
        if ((address(block) + stride) % kPage == kMisreadOffset) break;
    }
    const char* block = touch();
    for (void* p : taken) std::free(p);
    const std::uintptr_t offset = address(block) % kPage;
    std::printf("the thread-local block starts %ju bytes past a page, after %zu blocks\n",
                static_cast<std::uintmax_t>(offset), taken.size());
    std::fflush(stdout); // the leak checker ends the process without flushing it
    return offset == kMisreadOffset ? 0 : 3;
}

void* volatile lost = nullptr;

int leak() {
    lost = std::malloc(48);
    std::memset(lost, 1, 48);
    lost = nullptr;
    return 0;
}

int shared = 0;

int race() {
    std::thread other([] { shared = 1; });
    shared = 2;
    other.join();
    std::printf("%d\n", shared);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "thread-block") == 0) return threadBlock(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "leak") == 0) return leak();
    if (argc == 2 && std::strcmp(argv[1], "race") == 0) return race();
    std::fprintf(stderr, "usage: sanitizer-probe thread-block <library> | leak | race\n");
    return 2;
}
