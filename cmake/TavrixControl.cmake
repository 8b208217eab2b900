# tavrix_add_control_library(<Library> PROGIDS <Library.Class>... SOURCES ... [LIBS ...])
#
# A control library as the ProgID registry loads it: lib<Library>.so in the
# program folder, every symbol hidden but the one registration entry point
# (TAVRIX_REGISTER_CLASSES in platform/ProgIdRegistry.h), and no symbol left
# unresolved, so that a missing one fails the build instead of the load.
# Hidden symbols keep a library's own classes its own: two libraries may
# each have a helper of the same name.
#
# PROGIDS lists what the library registers. Each must start with the
# library's name, since the registry finds a library by the part before the
# dot. The list is kept in the global property TAVRIX_CONTROL_PROGIDS and the
# targets in TAVRIX_CONTROL_LIBRARIES.
#
# A module library cannot be linked; tests that call a control's classes
# directly put them in a static library (with -fvisibility=hidden as well)
# that both the control library and the tests link through LIBS.
function(tavrix_add_control_library name)
  cmake_parse_arguments(C "" "" "PROGIDS;SOURCES;LIBS" ${ARGN})
  if(NOT C_PROGIDS)
    message(FATAL_ERROR "control library ${name}: no PROGIDS")
  endif()
  foreach(progid IN LISTS C_PROGIDS)
    string(FIND "${progid}" "." dot)
    string(SUBSTRING "${progid}" 0 ${dot} library)
    string(TOLOWER "${library}" library)
    string(TOLOWER "${name}" own)
    if(dot LESS 1 OR NOT library STREQUAL own)
      message(FATAL_ERROR "control library ${name}: ProgID ${progid} does not start with \"${name}.\"")
    endif()
  endforeach()
  add_library(${name} MODULE ${C_SOURCES})
  target_link_libraries(${name} PRIVATE ${C_LIBS})
  target_link_options(${name} PRIVATE LINKER:--no-undefined)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "lib"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    TAVRIX_PROGIDS "${C_PROGIDS}")
  set_property(GLOBAL APPEND PROPERTY TAVRIX_CONTROL_PROGIDS ${C_PROGIDS})
  set_property(GLOBAL APPEND PROPERTY TAVRIX_CONTROL_LIBRARIES ${name})
endfunction()
