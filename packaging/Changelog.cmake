# SPDX-License-Identifier: MIT
# The Debian changelog that every package carries: one entry, the project's version, dated at the build
# (SOURCE_DATE_EPOCH, when set, makes the date and the packages reproducible).
set(GRIDEXPORT_PACKAGE_MAINTAINER "gridexport developers <gridexport@users.noreply.invalid>"
  CACHE STRING "The Maintainer field of the Debian packages: who builds them")
set(GRIDEXPORT_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the packages")
set(package_version ${PROJECT_VERSION}-${GRIDEXPORT_PACKAGE_RELEASE})
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "gzip -9 -n -c '${CMAKE_BINARY_DIR}/packaging/changelog.Debian' > '${changelog}'"
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog})
