# Shared part of the MinGW-w64 cross builds; the including file sets QUORREL_MINGW_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUORREL_MINGW_ARCH})
set(CMAKE_C_COMPILER ${QUORREL_MINGW_ARCH}-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER ${QUORREL_MINGW_ARCH}-w64-mingw32-g++)
set(CMAKE_RC_COMPILER ${QUORREL_MINGW_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORREL_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Host-only parts (tests, benchmarks, the SDL front end) stay out of the cross build; of the
# tools, only those a Windows user runs (tools/CMakeLists.txt).
set(QUORREL_TESTS OFF CACHE BOOL "" FORCE)
set(QUORREL_BENCH OFF CACHE BOOL "" FORCE)
set(QUORREL_SDL OFF CACHE BOOL "" FORCE)
# No link time in the PE header, so two builds of one commit give the same exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
