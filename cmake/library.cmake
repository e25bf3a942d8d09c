# harvel_library(name folder [links...]): a static library of the .cc files of
# `folder` (a path from the source root) that sees only the headers of its own
# folder and of the libraries it links. Its include root in the build tree
# holds nothing but a link to the folder, under the folder's own path, so
# `#include "textio/files/status.h"` reads the same everywhere, and an include
# of a folder the library does not link fails the build.
function(harvel_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cc)
  list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${folder}/main.cc ${HARVEL_LIBRARY_EXCLUDE})
  add_library(${name} STATIC ${sources})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# harvel_edition_program(program SOURCES files... LINKS libraries...): the
# program built once for each edition, as the target <program>_<edition>,
# into that edition's folder of the build tree, so every program there works
# with its edition's extractor. HARVEL_AUTO_QUOTED tells each build which
# edition it is.
function(harvel_edition_program program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  foreach(edition FlagQuoted AutoQuoted)
    if(edition STREQUAL "AutoQuoted")
      set(auto_quoted 1)
    else()
      set(auto_quoted 0)
    endif()
    set(target ${program}_${edition})
    add_executable(${target} ${arg_SOURCES})
    target_compile_definitions(${target} PRIVATE HARVEL_AUTO_QUOTED=${auto_quoted})
    target_link_libraries(${target} PRIVATE ${arg_LINKS})
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${program}
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${edition})
  endforeach()
endfunction()
