"""Processing algorithm "Export raster stack to ESRI ASCII grids on one grid"."""

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingOutputMultipleLayers,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterCrs,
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
from .output_layers import load_on_completion
from .settings import gridexport_program
from .source_layers import crs_argument, raster_source, refuse_stated_crs
from .stack_help import STACK_HELP
from .value_parameters import add_value_parameters, value_settings

RESAMPLING_OPTIONS = [
    'Automatic (nearest for byte and colour grids, bilinear otherwise)',
    'Nearest neighbour',
    'Bilinear',
    'Cubic',
]


class ExportAsciiStack(Appearance, QgsProcessingAlgorithm):
    INPUTS = 'INPUTS'
    CATEGORICAL = 'CATEGORICAL'
    TEMPLATE = 'TEMPLATE'
    RESAMPLING = 'RESAMPLING'
    SOURCE_CRS = 'SOURCE_CRS'
    MASK = 'MASK'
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
        self.addParameter(QgsProcessingParameterMultipleLayers(
            self.CATEGORICAL, 'Class grids (resampled by nearest neighbour, exported too)',
            layerType=QgsProcessing.TypeRaster, optional=True))
        self.addParameter(QgsProcessingParameterRasterLayer(
            self.TEMPLATE, 'Template layer (the grid of every output)'))
        self.addParameter(QgsProcessingParameterEnum(
            self.RESAMPLING, 'Resampling', options=RESAMPLING_OPTIONS, defaultValue=0))
        self.addParameter(QgsProcessingParameterCrs(
            self.SOURCE_CRS, 'Source CRS (of every input, for inputs without one or with a wrong one)',
            optional=True))
        add_value_parameters(self)
        self.addParameter(QgsProcessingParameterBoolean(
            self.MASK, 'Mask: the template\'s no-data cells are no-data in every output', defaultValue=False))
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
        class_layers = self.parameterAsLayerList(parameters, self.CATEGORICAL, context)
        template = self.parameterAsRasterLayer(parameters, self.TEMPLATE, context)
        sources = [raster_source(layer) for layer in layers]
        class_sources = [raster_source(layer) for layer in class_layers]
        template_source = raster_source(template)
        source_crs = crs_argument(self.parameterAsCrs(parameters, self.SOURCE_CRS, context))
        refuse_stated_crs(layers + class_layers, source_crs)
        refuse_stated_crs([template])
        folder = self.parameterAsString(parameters, self.OUTPUT_FOLDER, context)
        command = stack_command(
            gridexport_program(), sources, template_source, folder,
            self.parameterAsEnum(parameters, self.DIALECT, context),
            self.parameterAsEnum(parameters, self.RESAMPLING, context),
            culture_argument(self.parameterAsEnumString(parameters, self.CULTURE, context)),
            source_crs, value_settings(self, parameters, context),
            self.parameterAsBool(parameters, self.MASK, context), class_sources)
        files = run_gridexport(command, feedback)
        grids = [path for path in files if path.lower().endswith('.asc')]
        load_on_completion(context, grids, self.OUTPUTS)
        return {self.OUTPUT_FOLDER: folder, self.OUTPUTS: grids}
