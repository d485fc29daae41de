# SPDX-License-Identifier: GPL-2.0-or-later
"""Keeps QGIS's layer loading pointed at the files that gridexport actually wrote, each under its file's name."""

import os

from qgis.core import QgsProcessingContext, QgsProcessingUtils


def layer_name(grid):
    """The name of a loaded grid: its file's stem (dem.v2 for /d/dem.v2.asc)."""
    return os.path.splitext(os.path.basename(grid))[0]


def _details(grid, project, output_name):
    details = QgsProcessingContext.LayerDetails(
        layer_name(grid), project, output_name, QgsProcessingUtils.LayerHint.Raster)
    # The file's name, whatever QGIS would take otherwise (the output's description, or the name up to its
    # first dot).
    details.forceName = True
    return details


def follow_written_grids(context, requested, written):
    """gridexport gives the requested path the .asc extension, and every band a grid of its own: load those
    files instead of the request, each under its own name."""
    if not context.willLoadLayerOnCompletion(requested):
        return
    details = context.layerToLoadOnCompletionDetails(requested)
    layers = context.layersToLoadOnCompletion()
    del layers[requested]
    for grid in written:
        layers[grid] = _details(grid, details.project, details.outputName)
    context.setLayersToLoadOnCompletion(layers)


def load_on_completion(context, grids, output_name):
    """Hands grids to QGIS to load into the project when the run ends, as QGIS's own algorithms with many
    outputs do."""
    project = context.project()
    if project is None:
        return
    for grid in grids:
        context.addLayerToLoadOnCompletion(grid, _details(grid, project, output_name))
