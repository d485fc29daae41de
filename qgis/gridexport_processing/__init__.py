# SPDX-License-Identifier: GPL-2.0-or-later
"""QGIS plug-in: a Processing provider that exports rasters with gridexport."""


def classFactory(iface):  # noqa: N802 (the name QGIS calls)
    from .plugin import GridExportPlugin

    return GridExportPlugin(iface)
