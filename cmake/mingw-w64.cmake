# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The -posix compilers carry std::thread (the default win32 thread model has none). Everything
# is linked statically, so each .exe needs only the DLLs that come with Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DUVER_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DUVER_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUVER_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DUVER_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DUVER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The static C++ runtime brings its symbols and debug information along (about 2.5 MB in each
# program); a Release program leaves them out and is a few hundred KB.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Tests of the cross build run through wine when it is there.
find_program(DUVER_WINE wine)
if(DUVER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DUVER_WINE})
endif()
