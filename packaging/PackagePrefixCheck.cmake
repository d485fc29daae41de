# SPDX-License-Identifier: MIT
# Run by cpack: Debian packages install into /usr, so the tree they are made from must be configured for it.
if(NOT CPACK_GRIDEXPORT_CONFIGURED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian packages need a build tree configured with -DCMAKE_INSTALL_PREFIX=/usr, not "
    "${CPACK_GRIDEXPORT_CONFIGURED_PREFIX}: make them with scripts/package")
endif()
