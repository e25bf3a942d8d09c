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
