# SPDX-License-Identifier: MIT
# The Debian packages (cpack -G DEB, as scripts/package runs it): gridexport, the program with its module, libraries,
# man page, bash completion and documentation; qgis-plugin-gridexport, the QGIS plug-in, system-wide. Their
# versions are the project's; the program's dependencies are read from its binaries by dpkg-shlibdeps.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gridexport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GRIDEXPORT_PACKAGE_MAINTAINER})
# The packages hold the tree as `cmake --install` makes it for the prefix /usr (with /etc beside it): the build
# tree must be configured with CMAKE_INSTALL_PREFIX=/usr, which the check run by cpack makes sure of.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagePrefixCheck.cmake)
set(CPACK_GRIDEXPORT_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program qgis)

# Each package's description begins with its own synopsis: CPack would put the project's one summary before both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GRIDEXPORT_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME gridexport)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${GRIDEXPORT_PRIVATE_DIR})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS man-db)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "export rasters to ESRI ASCII grids
gridexport writes a raster that GDAL reads (GeoTIFF, NetCDF, GeoPackage, ...)
as an ESRI ASCII grid (.asc) and its ESRI projection file (.prj), in the
ArcView or the ArcGIS header dialect, optionally reprojected first. With
--like it warps a stack of rasters onto one template grid, as species
distribution, fire and flood models need them. It reports its progress in a
form for programs (--porcelain) and removes what a failed or cancelled export
wrote.")

set(CPACK_DEBIAN_QGIS_PACKAGE_NAME qgis-plugin-gridexport)
set(CPACK_DEBIAN_QGIS_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_QGIS_PACKAGE_DEPENDS "gridexport (= ${package_version}), python3-qgis")
set(CPACK_DEBIAN_QGIS_PACKAGE_RECOMMENDS qgis)
set(CPACK_COMPONENT_QGIS_DESCRIPTION "QGIS Processing provider for gridexport
Adds three algorithms to the QGIS Processing Toolbox, in QGIS and in
qgis_process, enabled for every user: Export raster to ESRI ASCII grid,
Export raster stack to ESRI ASCII grids on one grid (from layers or from a
recipe file), and Check a folder of ESRI ASCII grids. They run gridexport, so
that the files are gridexport's own; its progress, cancel and messages reach
QGIS.")

include(CPack)
