# Cross build of the Windows intro with Debian's MinGW-w64 (i686).
set(QUORREL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
