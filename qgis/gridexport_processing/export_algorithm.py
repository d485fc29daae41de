# SPDX-License-Identifier: GPL-2.0-or-later
"""Processing algorithm "Export raster to ESRI ASCII grid": its parameters, its gridexport run."""

from qgis.core import (
    QgsProcessingAlgorithm,
    QgsProcessingException,
    QgsProcessingOutputMultipleLayers,
    QgsProcessingParameterCrs,
    QgsProcessingParameterEnum,
    QgsProcessingParameterRasterDestination,
    QgsProcessingParameterRasterLayer,
)

from .appearance import Appearance
from .command import DIALECT_LABELS, export_command, takes_culture
from .cultures import FROM_ENVIRONMENT, culture_argument, culture_options, listed_culture
from .export_help import EXPORT_HELP
from .feedback_run import run_gridexport
from .output_layers import follow_written_grids
from .settings import gridexport_program
from .source_layers import crs_argument, raster_source, stated_crs
from .value_parameters import add_value_parameters, value_settings

TAGS = ['raster', 'export', 'esri', 'ascii', 'grid', 'asc', 'prj', 'arcview', 'arcgis', 'aaigrid',
        'convert', 'reproject']


def parameters_to_check(algorithm, parameters, context, culture_counts=False):
    """The parameters to check: the culture only counts, and is only checked, for the ArcGIS header (or where
    culture_counts says so), in the spelling of its list (de_DE.UTF-8 is de_DE.utf8)."""
    if not culture_counts and not takes_culture(algorithm.parameterAsEnum(parameters, algorithm.DIALECT, context)):
        return {name: value for name, value in parameters.items() if name != algorithm.CULTURE}
    listed = listed_culture(parameters.get(algorithm.CULTURE))
    return dict(parameters, **{algorithm.CULTURE: listed}) if listed else parameters


def culture_choice(algorithm, parameters, context):
    """The culture to name to gridexport (None: the environment's), in whichever spelling it was given."""
    return culture_argument(algorithm.parameterAsString(parameters, algorithm.CULTURE, context))


def culture_parameter(name):
    return QgsProcessingParameterEnum(
        name, 'Culture of the ArcGIS header (its decimal separator)', options=culture_options(),
        defaultValue=FROM_ENVIRONMENT, usesStaticStrings=True)


class ExportAsciiGrid(Appearance, QgsProcessingAlgorithm):
    INPUT = 'INPUT'
    DIALECT = 'DIALECT'
    TARGET_CRS = 'TARGET_CRS'
    CULTURE = 'CULTURE'
    OUTPUT = 'OUTPUT'
    OUTPUTS = 'OUTPUTS'

    def createInstance(self):  # noqa: N802
        return ExportAsciiGrid()

    def name(self):
        return 'exportasciigrid'

    def displayName(self):  # noqa: N802
        return 'Export raster to ESRI ASCII grid'

    def shortDescription(self):  # noqa: N802
        return 'Writes a raster layer as an ESRI ASCII grid (.asc) and its projection file (.prj).'

    def tags(self):
        return TAGS

    def shortHelpString(self):  # noqa: N802
        return EXPORT_HELP

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterRasterLayer(self.INPUT, 'Input raster layer'))
        self.addParameter(QgsProcessingParameterEnum(
            self.DIALECT, 'Header dialect', options=DIALECT_LABELS, defaultValue=0))
        self.addParameter(QgsProcessingParameterCrs(
            self.TARGET_CRS, 'Target CRS (reproject first)', optional=True))
        self.addParameter(culture_parameter(self.CULTURE))
        add_value_parameters(self)
        self.addParameter(QgsProcessingParameterRasterDestination(self.OUTPUT, 'ESRI ASCII grid'))
        self.addOutput(QgsProcessingOutputMultipleLayers(
            self.OUTPUTS, 'ESRI ASCII grids (one per band with every band)'))

    def checkParameterValues(self, parameters, context):  # noqa: N802
        return super().checkParameterValues(
            parameters_to_check(self, parameters, context), context)

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        layer = self.parameterAsRasterLayer(parameters, self.INPUT, context)
        source = raster_source(layer)
        dest = self.parameterAsOutputLayer(parameters, self.OUTPUT, context)
        command = export_command(
            gridexport_program(), source, dest,
            self.parameterAsEnum(parameters, self.DIALECT, context),
            crs_argument(self.parameterAsCrs(parameters, self.TARGET_CRS, context)),
            culture_choice(self, parameters, context),
            stated_crs(layer), value_settings(self, parameters, context))
        files = run_gridexport(command, feedback)
        grids = [path for path in files if path.lower().endswith('.asc')]
        if not grids:
            raise QgsProcessingException('gridexport reported no grid file')
        follow_written_grids(context, dest, grids)
        return {self.OUTPUT: grids[0], self.OUTPUTS: grids}
