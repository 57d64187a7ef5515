# Gives a Windows program its resources: the application manifest (visual
# styles where it has a window, per-monitor DPI awareness, the supported
# systems, no elevation, long paths) and the version information, both from
# one template each and the project's version.
#   brennvik_windows_resources(TARGET DESCRIPTION text [WINDOW] [EXTRA rc-lines]
#                              [DEPENDS files])
function(brennvik_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOW" "DESCRIPTION;EXTRA" "DEPENDS")
  set(templates ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(resource_name ${target})  # the program's file name without ".exe"
  set(resource_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(resource_description ${arg_DESCRIPTION})
  set(resource_dependency "")
  if(arg_WINDOW)
    # Common Controls 6 draws buttons, fields and message boxes in the
    # system's current look.
    string(CONCAT resource_dependency
      "  <dependency>\n    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
      " processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n  </dependency>")
  endif()
  set(resource_manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(resource_extra "${arg_EXTRA}")
  configure_file(${templates}/application.manifest.in ${resource_manifest} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
  configure_file(${templates}/resources.rc.in ${rc} @ONLY)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${resource_manifest} ${arg_DEPENDS})
  target_sources(${target} PRIVATE ${rc})
endfunction()
