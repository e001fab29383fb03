# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix: the POSIX thread model, for std::thread).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs link their runtime statically: one .exe, no DLLs beside it.
# Tests run under wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAMBERLO_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TAMBERLO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBERLO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMBERLO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TAMBERLO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TAMBERLO_WINE NAMES wine wine64)
if(TAMBERLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMBERLO_WINE})
endif()
set(TAMBERLO_GUI OFF CACHE BOOL "" FORCE)
