# SPDX-License-Identifier: GPL-2.0-or-later
"""The Processing provider "gridexport": its setting and its algorithms, no GUI."""

from qgis.core import QgsProcessingProvider

from . import settings
from .appearance import Appearance
from .check_algorithm import CheckAsciiStack
from .export_algorithm import ExportAsciiGrid
from .stack_algorithm import ExportAsciiStack


class GridExportProvider(QgsProcessingProvider):
    icon = Appearance.icon
    svgIconPath = Appearance.svgIconPath  # noqa: N815

    def id(self):
        return 'gridexport'

    def name(self):
        return 'gridexport'

    def longName(self):  # noqa: N802
        return 'gridexport: ESRI ASCII grid export'

    def load(self):
        settings.add()
        self.refreshAlgorithms()
        return True

    def unload(self):
        settings.remove()

    def loadAlgorithms(self):  # noqa: N802
        self.addAlgorithm(ExportAsciiGrid())
        self.addAlgorithm(ExportAsciiStack())
        self.addAlgorithm(CheckAsciiStack())

    def supportedOutputRasterLayerExtensions(self):  # noqa: N802
        return ['asc']

    def defaultRasterFileExtension(self):  # noqa: N802
        return 'asc'
