# 32-bit Windows.
set(mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Programs of this build run under Wine's 32-bit loader, where this machine
# can run 32-bit code at all (see scripts/with-32-bit-wine); the tests find
# their cases when they run, so that building needs no Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
