# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers, the
# POSIX-threads variant (std::thread and std::async need it; the win32 variant
# has no std::thread).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# Libraries built for Windows are found only under CMAKE_FIND_ROOT_PATH (the
# MinGW sysroot and what QB_WINDOWS_PREFIX names), never in the host's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QB_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QB_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QB_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(QB_WINDOWS_PREFIX "" CACHE PATH "Where the Windows builds of SDL2 and libepoxy are installed")
set(CMAKE_FIND_ROOT_PATH /usr/${QB_MINGW_TRIPLE} ${QB_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows libraries' package files only. (The checks
# CMake compiles read this file again without the setting, in the same
# process: they must not undo it.)
if(QB_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${QB_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
