# Cross build for 64-bit ARM Linux with Debian's aarch64 cross compiler, statically linked so
# that qemu-aarch64 runs the programs without an ARM library tree or a binfmt handler. With
# the emulator set, the unit tests and the tools are built too and ctest runs them under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(QUORREL_QEMU_AARCH64 qemu-aarch64)
if(QUORREL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORREL_QEMU_AARCH64})
endif()
# No benchmarks (timing under emulation says nothing) and no SDL front end (no ARM SDL2 here).
set(QUORREL_BENCH OFF CACHE BOOL "" FORCE)
set(QUORREL_SDL OFF CACHE BOOL "" FORCE)
