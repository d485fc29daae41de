"""The help text of "Export raster stack to ESRI ASCII grids on one grid"."""

STACK_HELP = (
    'Writes each input raster as an ESRI ASCII grid (.asc, with its .prj) in the output folder, '
    'all on exactly the grid of the template layer: its coordinate system, extent, cell size, '
    'rows and columns, so that the grids line up cell for cell. The template\'s cells that an '
    'input does not cover are no-data. Each grid is named after its input. The export is made '
    'by the gridexport program, which checks at the end that the grid lines of all headers are '
    'identical.'
    '\n\n<b>Resampling</b>: how the inputs are warped onto the template\'s grid. Automatic lets '
    'gridexport choose: nearest neighbour for byte and colour grids, bilinear for the others.'
    '\n\n<b>Header dialect</b>: ArcView writes the header values with six fixed decimals, ArcGIS '
    'in the general number format of the system culture (up to 15 significant digits), which '
    '<b>Culture</b> chooses among those installed; by default the culture of QGIS\'s environment.'
    '\n\nThe inputs and the template are raster layers that GDAL reads, each in its file\'s own '
    'coordinate system. An input that cannot be exported is reported as a warning while the others '
    'are written; the run then ends with an error that names the files kept. The grids written are '
    'added to the project. A cancel keeps no file of the stack.'
)
