# SPDX-License-Identifier: GPL-2.0-or-later
"""Processing algorithm "Check a folder of ESRI ASCII grids": do its grids line up as one stack?"""

import os

from qgis.core import (
    QgsProcessingAlgorithm,
    QgsProcessingOutputBoolean,
    QgsProcessingOutputNumber,
    QgsProcessingParameterFile,
)

from .appearance import Appearance
from .command import check_stack_command
from .check_help import CHECK_HELP
from .export_algorithm import TAGS
from .feedback_run import check_grids
from .settings import gridexport_program


class CheckAsciiStack(Appearance, QgsProcessingAlgorithm):
    FOLDER = 'FOLDER'
    ONE_GRID = 'ONE_GRID'
    FILE_COUNT = 'FILE_COUNT'

    def createInstance(self):  # noqa: N802
        return CheckAsciiStack()

    def name(self):
        return 'checkasciistack'

    def displayName(self):  # noqa: N802
        return 'Check a folder of ESRI ASCII grids'

    def shortDescription(self):  # noqa: N802
        return ('Checks that the ESRI ASCII grids of a folder, whoever wrote them, describe one grid with '
                'headers and projection files that modelling tools read, and names each one that differs.')

    def tags(self):
        return TAGS + ['stack', 'check', 'align', 'header', 'validate', 'maxent', 'model']

    def shortHelpString(self):  # noqa: N802
        return CHECK_HELP

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addParameter(QgsProcessingParameterFile(
            self.FOLDER, 'Folder of ESRI ASCII grids', behavior=QgsProcessingParameterFile.Folder))
        self.addOutput(QgsProcessingOutputBoolean(self.ONE_GRID, 'The grids line up'))
        self.addOutput(QgsProcessingOutputNumber(self.FILE_COUNT, 'Grids checked'))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        # An absolute path, so that no grid's path in gridexport's lines begins like one of their fields.
        folder = os.path.abspath(self.parameterAsFile(parameters, self.FOLDER, context))
        one_grid, grids = check_grids(check_stack_command(gridexport_program(), folder), feedback)
        return {self.ONE_GRID: one_grid, self.FILE_COUNT: len(grids)}
