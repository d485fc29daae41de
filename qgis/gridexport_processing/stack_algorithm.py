# SPDX-License-Identifier: GPL-2.0-or-later
"""Processing algorithm "Export raster stack to ESRI ASCII grids on one grid": from layers, or from a recipe."""

import os

from qgis.core import (
    QgsProcessing,
    QgsProcessingAlgorithm,
    QgsProcessingOutputMultipleLayers,
    QgsProcessingParameterBoolean,
    QgsProcessingParameterCrs,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFile,
    QgsProcessingParameterFolderDestination,
    QgsProcessingParameterMultipleLayers,
    QgsProcessingParameterRasterLayer,
)

from .appearance import Appearance
from .command import DIALECT_LABELS, recipe_command, stack_command
from .export_algorithm import TAGS, culture_choice, culture_parameter, parameters_to_check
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
    RECIPE = 'RECIPE'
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
            self.INPUTS, 'Input raster layers', layerType=QgsProcessing.TypeRaster, optional=True))
        self.addParameter(QgsProcessingParameterFile(
            self.RECIPE, 'Recipe: a TOML file of sources and settings, instead of the input layers',
            optional=True, fileFilter='Recipes (*.toml);;All files (*)'))
        self.addParameter(QgsProcessingParameterMultipleLayers(
            self.CATEGORICAL, 'Class grids (resampled by nearest neighbour, exported too)',
            layerType=QgsProcessing.TypeRaster, optional=True))
        self.addParameter(QgsProcessingParameterRasterLayer(
            self.TEMPLATE, 'Template layer (the grid of every output; with a recipe, in place of its own)',
            optional=True))
        self.addParameter(QgsProcessingParameterEnum(
            self.RESAMPLING, 'Resampling', options=RESAMPLING_OPTIONS, defaultValue=0))
        self.addParameter(QgsProcessingParameterCrs(
            self.SOURCE_CRS, 'Source CRS (of every input, for inputs without one or with a wrong one)',
            optional=True))
        add_value_parameters(self)
        self.addParameter(QgsProcessingParameterBoolean(
            self.MASK, 'Mask: the template\'s no-data cells are no-data in every output', defaultValue=False))
        self.addParameter(QgsProcessingParameterEnum(
            self.DIALECT, 'Header dialect', options=DIALECT_LABELS, defaultValue=0))
        self.addParameter(culture_parameter(self.CULTURE))
        self.addParameter(QgsProcessingParameterFolderDestination(
            self.OUTPUT_FOLDER, 'Output folder'))
        self.addOutput(QgsProcessingOutputMultipleLayers(self.OUTPUTS, 'ESRI ASCII grids'))

    def checkParameterValues(self, parameters, context):  # noqa: N802
        recipe = self.parameterAsFile(parameters, self.RECIPE, context)
        layers = self.parameterAsLayerList(parameters, self.INPUTS, context)
        if recipe and (layers or self.parameterAsLayerList(parameters, self.CATEGORICAL, context)):
            return False, ('A recipe names its own sources: leave "Input raster layers" and "Class grids" empty, '
                           'or clear "Recipe"')
        if not recipe and not layers:
            return False, 'Give the input raster layers, or a recipe'
        if not recipe and self.parameterAsRasterLayer(parameters, self.TEMPLATE, context) is None:
            return False, 'Give the template layer (the grid of every output), or a recipe'
        # With a recipe, a culture may be given for the ArcGIS header that the recipe asks for.
        return super().checkParameterValues(
            parameters_to_check(self, parameters, context, culture_counts=bool(recipe)), context)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        recipe = self.parameterAsFile(parameters, self.RECIPE, context)
        command = self._recipe_command(recipe, parameters, context) if recipe else self._layers_command(
            parameters, context)
        files = run_gridexport(command, feedback)
        grids = [path for path in files if path.lower().endswith('.asc')]
        load_on_completion(context, grids, self.OUTPUTS)
        return {self.OUTPUT_FOLDER: self._folder(parameters, context), self.OUTPUTS: grids}

    def _folder(self, parameters, context):
        return self.parameterAsString(parameters, self.OUTPUT_FOLDER, context)

    def _source_crs(self, parameters, context):
        return crs_argument(self.parameterAsCrs(parameters, self.SOURCE_CRS, context))

    def _layers_command(self, parameters, context):
        layers = self.parameterAsLayerList(parameters, self.INPUTS, context)
        class_layers = self.parameterAsLayerList(parameters, self.CATEGORICAL, context)
        template = self.parameterAsRasterLayer(parameters, self.TEMPLATE, context)
        sources = [raster_source(layer) for layer in layers]
        class_sources = [raster_source(layer) for layer in class_layers]
        template_source = raster_source(template)
        source_crs = self._source_crs(parameters, context)
        refuse_stated_crs(layers + class_layers, source_crs)
        refuse_stated_crs([template])
        return stack_command(
            gridexport_program(), sources, template_source, self._folder(parameters, context),
            self.parameterAsEnum(parameters, self.DIALECT, context),
            self.parameterAsEnum(parameters, self.RESAMPLING, context),
            culture_choice(self, parameters, context),
            source_crs, value_settings(self, parameters, context),
            self.parameterAsBool(parameters, self.MASK, context), class_sources)

    def _recipe_command(self, recipe, parameters, context):
        """The recipe's run, with the settings of the dialog that differ from their defaults over the
        recipe's."""
        template = self.parameterAsRasterLayer(parameters, self.TEMPLATE, context)
        if template is not None:
            refuse_stated_crs([template])
        return recipe_command(
            gridexport_program(), os.path.abspath(recipe), self._folder(parameters, context),
            self.parameterAsEnum(parameters, self.DIALECT, context),
            self.parameterAsEnum(parameters, self.RESAMPLING, context),
            culture_choice(self, parameters, context), self._source_crs(parameters, context),
            value_settings(self, parameters, context), self.parameterAsBool(parameters, self.MASK, context),
            raster_source(template) if template is not None else None)
