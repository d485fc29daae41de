# SPDX-License-Identifier: GPL-2.0-or-later
"""Where the gridexport program is: the Processing setting, then $GRIDEXPORT, then PATH."""

import os
import shutil

ENVIRONMENT_VARIABLE = 'GRIDEXPORT'
PROGRAM_NAME = 'gridexport'


class ExecutableNotFound(Exception):
    pass


def _checked(path, origin):
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise ExecutableNotFound(
            '{} names {}, which is not an executable file'.format(origin, path))
    return path


def find_gridexport(setting, environment, search_path):
    """The program to run. A place that is set but wrong is an error, never passed over."""
    if setting:
        return _checked(setting, 'The Processing setting "gridexport executable"')
    configured = environment.get(ENVIRONMENT_VARIABLE)
    if configured:
        return _checked(configured, 'The environment variable ' + ENVIRONMENT_VARIABLE)
    found = shutil.which(PROGRAM_NAME, path=search_path)
    if found is None:
        raise ExecutableNotFound(
            'gridexport was not found: install it (it must be on PATH), set the environment '
            'variable GRIDEXPORT, or set "gridexport executable" under Settings > Options > '
            'Processing > Providers > gridexport')
    return found
