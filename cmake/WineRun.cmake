# The Wine that runs a Windows build's programs, its tests and the test
# discovery at build time: the toolchain's loader and its server, each
# behind a small script in <build>/wine/ that fixes the build's own prefix,
# <build>/wine-prefix. Scripts and tests use <build>/wine/wine and
# <build>/wine/wineserver only.
set(real_loader ${CMAKE_CROSSCOMPILING_EMULATOR})
get_filename_component(wine_folder ${real_loader} DIRECTORY)
set(prefix ${CMAKE_BINARY_DIR}/wine-prefix)
foreach(program wine wineserver)
  if(program STREQUAL "wine")
    set(real ${real_loader})
    # The loader runs with the address-space randomization off, for its
    # process alone: now and then the kernel put something where Wine maps
    # the page every Windows process shares, and the program ended at once
    # with status 1 and nothing said ("failed to map the shared user data",
    # hidden by WINEDEBUG=-all): about one start in a few hundred.
    set(launcher "setarch \"$(uname -m)\" -R ")
    set(launcher_note "\n# Its loader runs with the address-space randomization off (WineRun.cmake).")
  else()
    set(real ${wine_folder}/wineserver)
    set(launcher "")
    set(launcher_note "")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine.in ${CMAKE_BINARY_DIR}/wine/${program} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/wine)
