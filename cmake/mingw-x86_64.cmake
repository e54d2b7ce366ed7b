# Cross build of the Windows intro with Debian's MinGW-w64 (x86_64).
set(QUORREL_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
