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
  else()
    set(real ${wine_folder}/wineserver)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine.in ${CMAKE_BINARY_DIR}/wine/${program} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/wine)
