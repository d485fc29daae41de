"""The gridexport command lines of the algorithms, as argument lists."""

DIALECTS = ('arcview', 'arcgis')
ARCGIS = 1
RESAMPLINGS = (None, 'nearest', 'bilinear', 'cubic')


def _common(program, dialect, culture):
    """--porcelain, the dialect, and the culture, which only the ArcGIS header uses."""
    command = [program, '--porcelain', '--format', DIALECTS[dialect]]
    if culture and dialect == ARCGIS:
        command += ['--culture', culture]
    return command


def export_command(program, source, dest, dialect, target=None, culture=None, source_crs=None):
    """One raster to one grid:
    gridexport --porcelain -f DIALECT [--culture NAME] [-s CRS] [-t CRS] -- SOURCE DEST."""
    command = _common(program, dialect, culture)
    if source_crs:
        command += ['--source-crs', source_crs]
    if target:
        command += ['--target', target]
    # After '--' a path that begins with '-' is still a path.
    return command + ['--', source, dest]


def stack_command(program, sources, template, folder, dialect, resampling=0, culture=None):
    """Rasters onto the template's grid:
    gridexport --porcelain -f DIALECT [--culture NAME] --like TEMPLATE [-r R] -o DIR -- SOURCE..."""
    command = _common(program, dialect, culture) + ['--like', template]
    if RESAMPLINGS[resampling]:
        command += ['-r', RESAMPLINGS[resampling]]
    return command + ['-o', folder, '--'] + list(sources)
