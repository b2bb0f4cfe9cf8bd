# Cross-compiles the engine build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-godot-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# The posix flavour gives std::thread and std::mutex, which godot-cpp uses; godot-cpp links the
# runtime (libgcc, libstdc++, winpthread) statically, so the DLL needs only the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINDORF2_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINDORF2_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINDORF2_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINDORF2_MINGW_PREFIX}-windres)

# Libraries and headers from the MinGW sysroot only; programs (python for godot-cpp's generator) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${BRINDORF2_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
