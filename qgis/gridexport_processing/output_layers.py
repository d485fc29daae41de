"""Keeps QGIS's layer loading pointed at the files that gridexport actually wrote."""

import os

from qgis.core import QgsProcessingContext


def _layer_name(grid):
    return os.path.splitext(os.path.basename(grid))[0]


def follow_written_grids(context, requested, written):
    """gridexport gives the requested path the .asc extension, and every band a grid of its own: load those
    files, not the request; several grids each under its own name."""
    if written == [requested] or not context.willLoadLayerOnCompletion(requested):
        return
    details = context.layerToLoadOnCompletionDetails(requested)
    layers = context.layersToLoadOnCompletion()
    del layers[requested]
    if len(written) == 1:
        layers[written[0]] = details
    else:
        for grid in written:
            layers[grid] = QgsProcessingContext.LayerDetails(
                _layer_name(grid), details.project, details.outputName)
    context.setLayersToLoadOnCompletion(layers)


def load_on_completion(context, grids, output_name):
    """Hands grids to QGIS to load into the project when the run ends, as QGIS's own algorithms with many
    outputs do."""
    project = context.project()
    if project is None:
        return
    for grid in grids:
        context.addLayerToLoadOnCompletion(
            grid, QgsProcessingContext.LayerDetails(_layer_name(grid), project, output_name))
