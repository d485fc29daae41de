# SPDX-License-Identifier: GPL-2.0-or-later
"""The gridexport command lines of the algorithms, as argument lists."""

from collections import namedtuple

# A header dialect: gridexport's name for it (-f), the label of its choice, and whether its header takes the
# culture's number format. gridexport's own table, in its order (the default first); a test holds them together.
Dialect = namedtuple('Dialect', 'name label takes_culture')
DIALECTS = (Dialect('arcview', 'ArcView', False), Dialect('arcgis', 'ArcGIS', True))
DIALECT_LABELS = [dialect.label for dialect in DIALECTS]


def takes_culture(dialect):
    """Whether the header of the dialect's choice (its index) takes the culture's number format."""
    return DIALECTS[dialect].takes_culture


RESAMPLINGS = (None, 'nearest', 'bilinear', 'cubic')


def _common(program, dialect, culture):
    """--porcelain, the dialect, and the culture, which only a header in the culture's number format uses."""
    command = [program, '--porcelain', '--format', DIALECTS[dialect].name]
    if culture and takes_culture(dialect):
        command += ['--culture', culture]
    return command


def number_argument(value):
    """A number as gridexport reads it: with a '.', whatever the locale, no '.0' on a whole number, and an exponent
    where the digits would be many (1e+39, not the 40 digits of the float nearest it)."""
    value = float(value)
    return str(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)


class Values:
    """Which band of each source is read and what its cells become: the settings that every export takes.

    band None is gridexport's choice (band 1 of several, with its warning); nodata None keeps each source's.
    """

    def __init__(self, band=None, all_bands=False, nodata=None, unscale=False):
        self.band = band
        self.all_bands = all_bands
        self.nodata = nodata
        self.unscale = unscale

    def arguments(self):
        arguments = []
        if self.band is not None:
            arguments += ['--band', str(self.band)]
        if self.all_bands:
            arguments.append('--all-bands')
        if self.nodata is not None:
            arguments += ['--nodata', number_argument(self.nodata)]
        if self.unscale:
            arguments.append('--unscale')
        return arguments


def _source_crs(source_crs):
    return ['--source-crs', source_crs] if source_crs else []


def export_command(program, source, dest, dialect, target=None, culture=None, source_crs=None, values=None):
    """One raster to one grid:
    gridexport --porcelain -f DIALECT [--culture NAME] [-s CRS] [-t CRS] [VALUES] -- SOURCE DEST."""
    command = _common(program, dialect, culture) + _source_crs(source_crs)
    if target:
        command += ['--target', target]
    command += (values or Values()).arguments()
    # After '--' a path that begins with '-' is still a path.
    return command + ['--', source, dest]


def stack_command(program, sources, template, folder, dialect, resampling=0, culture=None, source_crs=None,
                  values=None, mask=False, categorical=()):
    """Rasters onto the template's grid: gridexport --porcelain -f DIALECT [--culture NAME] [-s CRS] --like
    TEMPLATE [-r R] [VALUES] [--mask] [--categorical SOURCE]... -o DIR -- SOURCE...

    A class grid named in categorical is exported too, after the sources, when it is not one of them.
    """
    command = _common(program, dialect, culture) + _source_crs(source_crs) + ['--like', template]
    if RESAMPLINGS[resampling]:
        command += ['-r', RESAMPLINGS[resampling]]
    command += (values or Values()).arguments()
    if mask:
        command.append('--mask')
    for source in categorical:
        command += ['--categorical', source]
    exported = list(sources) + [source for source in dict.fromkeys(categorical) if source not in sources]
    return command + ['-o', folder, '--'] + exported


def recipe_command(program, recipe, folder, dialect=0, resampling=0, culture=None, source_crs=None, values=None,
                   mask=False, template=None):
    """A recipe's stack: gridexport --porcelain --recipe FILE [-f arcgis] [--culture NAME] [-s CRS]
    [--like TEMPLATE] [-r R] [VALUES] [--mask] -o DIR.

    The recipe names the sources and the run's settings; each setting given here overrides the recipe's, so
    only those that differ from the algorithm's defaults are given (the ArcView header is the default, the
    ArcGIS one a choice), and the output folder, where QGIS wants the grids.
    """
    command = [program, '--porcelain', '--recipe', recipe]
    if dialect != 0:
        command += ['--format', DIALECTS[dialect].name]
    if culture:
        command += ['--culture', culture]
    command += _source_crs(source_crs)
    if template:
        command += ['--like', template]
    if RESAMPLINGS[resampling]:
        command += ['-r', RESAMPLINGS[resampling]]
    command += (values or Values()).arguments()
    if mask:
        command.append('--mask')
    return command + ['-o', folder]


def check_stack_command(program, folder):
    """gridexport --porcelain --check-stack DIR."""
    return [program, '--porcelain', '--check-stack', folder]
