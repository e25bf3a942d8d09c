# Run by CPack on the package's staged files, before it builds the package:
# adds the files that belong to the package only and not to an install into
# a prefix (the package checker's overrides).
set(overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_HARVEL_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
