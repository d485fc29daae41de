"""Processing algorithm "Export raster stack to ESRI ASCII grids on one grid"."""

import os

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingContext,
    QgsProcessingOutputMultipleLayers,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFolderDestination,
    QgsProcessingParameterMultipleLayers,
    QgsProcessingParameterRasterLayer,
)

from .appearance import Appearance
from .command import stack_command
from .cultures import culture_argument
from .export_algorithm import TAGS, culture_parameter, without_culture_unless_arcgis
from .feedback_run import run_gridexport
from .settings import gridexport_program
from .source_layers import raster_source, refuse_stated_crs
from .stack_help import STACK_HELP

RESAMPLING_OPTIONS = [
    'Automatic (nearest for byte and colour grids, bilinear otherwise)',
    'Nearest neighbour',
    'Bilinear',
    'Cubic',
]


class ExportAsciiStack(Appearance, QgsProcessingAlgorithm):
    INPUTS = 'INPUTS'
    TEMPLATE = 'TEMPLATE'
    RESAMPLING = 'RESAMPLING'
    DIALECT = 'DIALECT'
    CULTURE = 'CULTURE'
    OUTPUT_FOLDER = 'OUTPUT_FOLDER'
    OUTPUTS = 'OUTPUTS'

    def createInstance(self):  # noqa: N802
        return ExportAsciiStack()

    def name(self):
        return 'exportasciistack'

    def displayName(self):  # noqa: N802
        return 'Export raster stack to ESRI ASCII grids on one grid'

    def shortDescription(self):  # noqa: N802
        return ('Warps raster layers onto the grid of a template layer and writes each as an ESRI '
                'ASCII grid, for models that need a stack of grids that line up.')

    def tags(self):
        return TAGS + ['stack', 'template', 'align', 'warp', 'resample', 'maxent', 'model']

    def shortHelpString(self):  # noqa: N802
        return STACK_HELP

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterMultipleLayers(
            self.INPUTS, 'Input raster layers', layerType=QgsProcessing.TypeRaster))
        self.addParameter(QgsProcessingParameterRasterLayer(
            self.TEMPLATE, 'Template layer (the grid of every output)'))
        self.addParameter(QgsProcessingParameterEnum(
            self.RESAMPLING, 'Resampling', options=RESAMPLING_OPTIONS, defaultValue=0))
        self.addParameter(QgsProcessingParameterEnum(
            self.DIALECT, 'Header dialect', options=['ArcView', 'ArcGIS'], defaultValue=0))
        self.addParameter(culture_parameter(self.CULTURE))
        self.addParameter(QgsProcessingParameterFolderDestination(
            self.OUTPUT_FOLDER, 'Output folder'))
        self.addOutput(QgsProcessingOutputMultipleLayers(self.OUTPUTS, 'ESRI ASCII grids'))

    def checkParameterValues(self, parameters, context):  # noqa: N802
        return super().checkParameterValues(
            without_culture_unless_arcgis(self, parameters, context), context)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        layers = self.parameterAsLayerList(parameters, self.INPUTS, context)
        template = self.parameterAsRasterLayer(parameters, self.TEMPLATE, context)
        sources = [raster_source(layer) for layer in layers]
        template_source = raster_source(template)
        refuse_stated_crs(layers + [template])
        folder = self.parameterAsString(parameters, self.OUTPUT_FOLDER, context)
        command = stack_command(
            gridexport_program(), sources, template_source, folder,
            self.parameterAsEnum(parameters, self.DIALECT, context),
            self.parameterAsEnum(parameters, self.RESAMPLING, context),
            culture_argument(self.parameterAsEnumString(parameters, self.CULTURE, context)))
        files = run_gridexport(command, feedback)
        grids = [path for path in files if path.lower().endswith('.asc')]
        load_on_completion(context, grids, self.OUTPUTS)
        return {self.OUTPUT_FOLDER: folder, self.OUTPUTS: grids}


def load_on_completion(context, grids, output_name):
    """Hands the stack's grids to QGIS to load into the project when the run ends, as QGIS's own
    algorithms with many outputs do."""
    project = context.project()
    if project is None:
        return
    for grid in grids:
        name = os.path.splitext(os.path.basename(grid))[0]
        context.addLayerToLoadOnCompletion(
            grid, QgsProcessingContext.LayerDetails(name, project, output_name))
