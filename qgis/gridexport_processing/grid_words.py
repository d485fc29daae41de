# SPDX-License-Identifier: GPL-2.0-or-later
"""A grid's line of a folder's check (--check-stack) as QGIS words it for the log: the verdict, then the path."""

_UNKNOWN = '-'

_PRJ_WORDS = {
    'other': 'its .prj states another coordinate system',
    'missing': 'it has no .prj',
    'unreadable': 'its .prj cannot be read',
}


def _listed(grid, key):
    value = grid.fields.get(key, _UNKNOWN)
    return [] if value == _UNKNOWN else value.split(',')


def _cells(grid):
    """200 columns, 150 rows of 30 from 500000, 5580500, no-data -9999."""
    value = grid.fields.get
    text = '{} columns, {} rows of {} from {}, {}'.format(
        value('ncols'), value('nrows'), value('cellsize', '').replace(',', ' by '), value('xllcorner'),
        value('yllcorner'))
    nodata = value('nodata', _UNKNOWN)
    return text + (', no-data ' + nodata if nodata != _UNKNOWN else ', no no-data value')


def _problems(grid):
    problems = []
    differs = _listed(grid, 'differs')
    if differs:
        problems.append('differs from the others in ' + ', '.join(differs))
    if grid.fields.get('prj') in _PRJ_WORDS:
        problems.append(_PRJ_WORDS[grid.fields['prj']])
    header = _listed(grid, 'header')
    if header:
        problems.append('its header holds what modelling tools may not read: ' + ', '.join(header))
    return problems


def grid_words(grid):
    """'Lines up (CELLS): PATH', 'Does not line up (CELLS; PROBLEMS): PATH' or 'Cannot be read as an ESRI
    ASCII grid: PATH'; the warnings that follow say the details."""
    if grid.status == 'unreadable':
        return 'Cannot be read as an ESRI ASCII grid: ' + grid.path
    verdict = 'Lines up' if grid.status == 'ok' else 'Does not line up'
    return '{} ({}): {}'.format(verdict, '; '.join([_cells(grid)] + _problems(grid)), grid.path)
