# 32-bit Windows. Nothing of this build runs on this machine.
set(mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
