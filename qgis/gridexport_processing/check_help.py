# SPDX-License-Identifier: GPL-2.0-or-later
"""The help text of "Check a folder of ESRI ASCII grids"."""

CHECK_HELP = (
    'Reads the headers of the ESRI ASCII grids (.asc) in a folder, whoever wrote them (gridexport, GDAL, '
    'ArcGIS, R), as a modelling tool reads them, and checks that they describe one grid: the same rows, '
    'columns, lower-left corner, cell size and no-data value, with headers and .prj files that modelling '
    'tools read. Nothing is written.'
    '\n\nThe log shows each grid, whether it lines up with the others, and how a grid that does not '
    'differs. The result <b>The grids line up</b> is true when every grid does; a folder whose grids do '
    'not line up is an answer, not an error: the check ends with false. A folder that does not exist or '
    'holds no .asc file is an error. <b>Grids checked</b> is the number of .asc files read.'
    '\n\nThe check is made by the gridexport program, found on PATH, or from the Processing setting '
    '"gridexport executable" or the environment variable GRIDEXPORT.'
)
