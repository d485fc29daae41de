# SPDX-License-Identifier: GPL-2.0-or-later
"""Where the documentation shipped with gridexport is, for the algorithms' help buttons."""

import os

# The plug-in's folder in the system-wide install is PREFIX/share/qgis/python/plugins/gridexport_processing,
# the documentation's PREFIX/share/doc/gridexport; a plug-in installed from its ZIP finds the system's.
_BESIDE_THE_PLUGIN = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'doc', 'gridexport')
_SYSTEM = '/usr/share/doc/gridexport'


def help_url(page):
    """A file:// address of the page, or '' when gridexport's documentation is not installed."""
    for folder in (_BESIDE_THE_PLUGIN, _SYSTEM):
        path = os.path.normpath(os.path.join(folder, page))
        if os.path.isfile(path):
            return 'file://' + path
    return ''
