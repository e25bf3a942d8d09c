# Installation of one edition, and its Debian package.
#
#   cmake -S . -B build -DHARVEL_EDITION=AutoQuoted
#   cmake --build build
#   cmake --install build --prefix /opt/harvel      # bin/, share/man/
#   cd build && cpack -G DEB                         # or: make package
#
# Both editions are always built (for the tests); only the one named by
# HARVEL_EDITION is installed, since both install the same two program names
# and the launcher starts the `harvel` that sits beside its own real file.
set(HARVEL_EDITION FlagQuoted CACHE STRING
  "Edition that the install and the package hold: FlagQuoted or AutoQuoted")
set_property(CACHE HARVEL_EDITION PROPERTY STRINGS FlagQuoted AutoQuoted)
if(NOT HARVEL_EDITION MATCHES "^(FlagQuoted|AutoQuoted)$")
  message(FATAL_ERROR "HARVEL_EDITION must be FlagQuoted or AutoQuoted, not '${HARVEL_EDITION}'")
endif()

include(GNUInstallDirs)

# The two programs go side by side into bin/: the launcher looks for its
# extractor in the folder of its own executable, nowhere else.
foreach(program harvel launcher)
  set(target ${program}_${HARVEL_EDITION})
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    # Only while the program is still being written: say so loudly rather
    # than fail every configure of the tree.
    message(WARNING "No target ${target}: the install and the package will lack ${program}")
  endif()
endforeach()

# Manual pages, compressed the way Debian keeps them (man reads them as they
# are). -n keeps the name and time stamp out, so the package is reproducible.
set(HARVEL_MAN_PAGES harvel.1 launcher.1 harvel-fld.5)
set(man_outputs)
foreach(page IN LISTS HARVEL_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND man_outputs ${output})
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})

# The Debian package. Both editions install /usr/bin/launcher and
# /usr/bin/harvel, so each edition is a package of its own name and the two
# conflict: a machine holds one of them at a time.
if(HARVEL_EDITION STREQUAL "AutoQuoted")
  set(CPACK_PACKAGE_NAME harvel-autoquoted)
  set(other_package harvel)
  set(edition_note "This is the AutoQuoted edition: every field is put in double quotes
and separator code 0 writes a comma, which suits spreadsheets and CSV
readers.")
else()
  set(CPACK_PACKAGE_NAME harvel)
  set(other_package harvel-autoquoted)
  set(edition_note "This is the FlagQuoted edition: a field is put in double quotes when
its row asks for it, and separator code 0 writes a blank.")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "harvel developers")
set(CPACK_PACKAGE_CONTACT "harvel developers <harvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cut fixed-position fields from multi-line text records into delimited files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONFLICTS ${other_package})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "harvel reads a plain text data file made of records of a fixed number of
lines, cuts the fields that a field-definition file (.fld) names by line,
start column and width, and writes them with quotes and separators to a
delimited output file, one line per record. `launcher JOB` runs the job
JOB.fld, JOB.dat -> JOB.xtr from the current folder.
${edition_note}")
include(CPack)
