# SPDX-License-Identifier: GPL-2.0-or-later
"""Run by QGIS and qgis_process at their start, for every user of the system: enables the gridexport plug-in where
the user's settings hold no choice for it, as QGIS enables the plug-ins it ships itself.

QGIS runs every startup.py of its data folders (/usr/share/QGIS/QGIS3 from this package, /usr/local/share/QGIS/QGIS3
from the administrator, the user's own), so this one takes the place of none. A user who disables the plug-in keeps
it disabled; a value in the administrator's /etc/xdg/QGIS/QGIS3.ini counts as the user's; nothing else is written.
"""

from qgis.core import QgsSettings

_ENABLED = 'PythonPlugins/gridexport_processing'

_settings = QgsSettings()
if not _settings.contains(_ENABLED):
    _settings.setValue(_ENABLED, True)
del _settings
