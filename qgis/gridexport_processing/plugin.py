# SPDX-License-Identifier: GPL-2.0-or-later
"""The plug-in object QGIS creates: it only adds and removes the Processing provider."""

from qgis.core import QgsApplication

from .provider import GridExportProvider


class GridExportPlugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None

    def initProcessing(self):  # noqa: N802 (called by qgis_process, and by initGui)
        if self.provider is None:
            self.provider = GridExportProvider()
            QgsApplication.processingRegistry().addProvider(self.provider)

    def initGui(self):  # noqa: N802
        self.initProcessing()

    def unload(self):
        if self.provider is not None:
            QgsApplication.processingRegistry().removeProvider(self.provider)
            self.provider = None
