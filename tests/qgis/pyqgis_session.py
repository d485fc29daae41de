# SPDX-License-Identifier: GPL-2.0-or-later
"""A headless QGIS in this process with the plug-in's provider, for tests that need QGIS's
feedback and context objects."""

import atexit
import os
import sys
import tempfile

import qgis_harness

_session = None


class _Session:
    def __init__(self):
        self.profile = tempfile.TemporaryDirectory(prefix='gridexport-pyqgis-')
        os.environ.update({
            'QT_QPA_PLATFORM': 'offscreen',
            'QGIS_CUSTOM_CONFIG_PATH': self.profile.name,
            'XDG_RUNTIME_DIR': self.profile.name,
            'GRIDEXPORT': qgis_harness.gridexport_program(),
        })
        sys.path[:0] = [qgis_harness.plugin_source(), qgis_harness.QGIS_PYTHON_PLUGINS]
        from qgis.core import QgsApplication

        QgsApplication.setPrefixPath('/usr', True)
        self.application = QgsApplication([], False)
        self.application.initQgis()
        from processing.core.Processing import Processing

        Processing.initialize()
        from gridexport_processing.provider import GridExportProvider

        self.provider = GridExportProvider()
        QgsApplication.processingRegistry().addProvider(self.provider)
        atexit.register(self._close)

    def _close(self):
        from qgis.core import QgsApplication

        # No exitQgis(): it frees the data providers under layers that Python still holds, and the
        # process then ends in a crash.
        QgsApplication.processingRegistry().removeProvider(self.provider)
        self.profile.cleanup()


def start():
    """The session, started on the first call."""
    global _session
    if _session is None:
        _session = _Session()
    return _session
