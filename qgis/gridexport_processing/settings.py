# SPDX-License-Identifier: GPL-2.0-or-later
"""The provider's Processing setting: where gridexport is.

It is under Settings > Options > Processing > Providers > gridexport.
"""

import os

from processing.core.ProcessingConfig import ProcessingConfig, Setting
from qgis.core import QgsProcessingException

from .executable import ExecutableNotFound, find_gridexport

GROUP = 'gridexport'
EXECUTABLE = 'GRIDEXPORT_EXECUTABLE'


def add():
    ProcessingConfig.addSetting(Setting(
        GROUP, EXECUTABLE, 'gridexport executable (empty: $GRIDEXPORT, then PATH)', '',
        valuetype=Setting.FILE))
    ProcessingConfig.readSettings()


def remove():
    ProcessingConfig.removeSetting(EXECUTABLE)


def gridexport_program():
    try:
        return find_gridexport(
            ProcessingConfig.getSetting(EXECUTABLE), os.environ, os.environ.get('PATH'))
    except ExecutableNotFound as error:
        raise QgsProcessingException(str(error))
