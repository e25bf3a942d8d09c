# Installation of one edition, and its Debian package.
#
#   cmake -S . -B build -DHARVEL_EDITION=AutoQuoted
#   cmake --build build
#   cmake --install build --prefix /opt/harvel      # bin/, share/man/, share/doc/
#   cd build && cpack -G DEB                         # or: make package
#
# Both editions are always built (for the tests); only the one named by
# HARVEL_EDITION is installed, since both install the same program names and
# the launcher starts the `harvel` that sits beside its own real file.
set(HARVEL_EDITION FlagQuoted CACHE STRING
  "Edition that the install and the package hold: FlagQuoted or AutoQuoted")
set_property(CACHE HARVEL_EDITION PROPERTY STRINGS FlagQuoted AutoQuoted)
if(NOT HARVEL_EDITION MATCHES "^(FlagQuoted|AutoQuoted)$")
  message(FATAL_ERROR "HARVEL_EDITION must be FlagQuoted or AutoQuoted, not '${HARVEL_EDITION}'")
endif()

# Who answers for the package: its Maintainer field and the signature of the
# changelog's entries. Whoever builds packages for others sets their own.
set(HARVEL_MAINTAINER_NAME "harvel developers" CACHE STRING
  "Name of the package's maintainer")
set(HARVEL_MAINTAINER_EMAIL "harvel-devel@example.org" CACHE STRING
  "Mail address of the package's maintainer")
if(NOT HARVEL_MAINTAINER_NAME MATCHES "^[^<>,\"]*[^<>,\" ][^<>,\"]*$")
  message(FATAL_ERROR "HARVEL_MAINTAINER_NAME must be a name without <, >, comma or quote, "
    "not '${HARVEL_MAINTAINER_NAME}'")
endif()
# A host with at least one dot: package tools refuse a bare host such as
# localhost as a maintainer's address.
if(NOT HARVEL_MAINTAINER_EMAIL MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
  message(FATAL_ERROR "HARVEL_MAINTAINER_EMAIL must be an address like name@example.org, "
    "not '${HARVEL_MAINTAINER_EMAIL}'")
endif()
set(HARVEL_MAINTAINER "${HARVEL_MAINTAINER_NAME} <${HARVEL_MAINTAINER_EMAIL}>")

# Each edition is a package of its own name, and its documentation folder
# carries that name.
if(HARVEL_EDITION STREQUAL "AutoQuoted")
  set(HARVEL_PACKAGE harvel-autoquoted)
  set(other_package harvel)
else()
  set(HARVEL_PACKAGE harvel)
  set(other_package harvel-autoquoted)
endif()

include(GNUInstallDirs)
set(HARVEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${HARVEL_PACKAGE})

# Everything the install takes, for building it alone:
#   cmake --build build --target install_contents
add_custom_target(install_contents)

# The programs go side by side into bin/: the launcher looks for its
# extractor in the folder of its own executable, nowhere else.
set(HARVEL_PROGRAMS harvel launcher harvel-check harvel-fld harvel-batch)
set(HARVEL_INSTALLED_PROGRAMS)
foreach(program IN LISTS HARVEL_PROGRAMS)
  set(target ${program}_${HARVEL_EDITION})
  if(NOT TARGET ${target})
    # Only while a program is being moved or rewritten: say so loudly rather
    # than fail every configure of the tree (the install test fails).
    message(WARNING "No target ${target}: the install and the package will lack ${program}")
    continue()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (the package's) also drops the compiler's notes,
  # which only take room.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${file}\"
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"Cannot remove the notes of \${file}\")
      endif()
    endif()")
  add_dependencies(install_contents ${target})
  list(APPEND HARVEL_INSTALLED_PROGRAMS ${program})
endforeach()
message(STATUS "The ${HARVEL_EDITION} install holds: ${HARVEL_INSTALLED_PROGRAMS}")

# Compressed the way Debian keeps them (man and zless read them as they are).
# -n keeps the name and time stamp out, so the package is reproducible.
function(harvel_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

# Every manual page of man/, each in the folder of its section.
file(GLOB HARVEL_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
set(man_outputs)
foreach(source IN LISTS HARVEL_MAN_PAGES)
  get_filename_component(page ${source} NAME)
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  harvel_gzip(${source} ${output})
  list(APPEND man_outputs ${output})
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${page})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
add_dependencies(install_contents man_pages)

# The documentation folder: the terms (machine-readable copyright), the
# changelog signed by the maintainer, and the README.
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
harvel_gzip(${changelog} ${changelog}.gz)
add_custom_target(doc_files ALL DEPENDS ${changelog}.gz)
add_dependencies(install_contents doc_files)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}.gz
  ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${HARVEL_DOC_DIR})

# The Debian package. Both editions install the same program names, so the
# two packages conflict: a machine holds one of them at a time.
if(HARVEL_EDITION STREQUAL "AutoQuoted")
  set(edition_note "This is the AutoQuoted edition: every field is put in double quotes
and separator code 0 writes a comma, which suits spreadsheets and CSV
readers.")
else()
  set(edition_note "This is the FlagQuoted edition: a field is put in double quotes when
its row asks for it, and separator code 0 writes a blank.")
endif()
set(program_notes)
if("harvel-check" IN_LIST HARVEL_INSTALLED_PROGRAMS)
  string(APPEND program_notes "\n`harvel-check JOB` tells in words why a job would go wrong.")
endif()
if("harvel-fld" IN_LIST HARVEL_INSTALLED_PROGRAMS)
  string(APPEND program_notes "\n`harvel-fld` writes a .fld from a table of columns, or drafts one from data.")
endif()
if("harvel-batch" IN_LIST HARVEL_INSTALLED_PROGRAMS)
  string(APPEND program_notes "\n`harvel-batch` runs one layout over many data files, or a pipe.")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${HARVEL_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "harvel developers")
set(CPACK_PACKAGE_CONTACT "${HARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HARVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cut fixed-position fields from multi-line text records into delimited files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Both packages are built from the one source tree.
set(CPACK_DEBIAN_PACKAGE_SOURCE harvel)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONFLICTS ${other_package})
# The package checker's overrides belong in the package only, so they are
# put into its staged files rather than installed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/lintian-overrides.in
  ${PROJECT_BINARY_DIR}/packaging/lintian-overrides @ONLY)
set(CPACK_HARVEL_LINTIAN_OVERRIDES ${PROJECT_BINARY_DIR}/packaging/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/add_package_files.cmake)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "harvel reads a plain text data file made of records of a fixed number of
lines, cuts the fields that a field-definition file (.fld) names by line,
start column and width, and writes them with quotes and separators to a
delimited output file, one line per record. `launcher JOB` runs the job
JOB.fld, JOB.dat -> JOB.xtr from the current folder.${program_notes}
${edition_note}")
include(CPack)
