# SPDX-License-Identifier: GPL-2.0-or-later
"""What the QGIS tests share: the programs under test, sample rasters, a throw-away QGIS profile
with the plug-in, and qgis_process runs in it.

The tests run under Debian's /usr/bin/python3, for which the QGIS bindings are built. The paths
come from ctest's environment: GRIDEXPORT_PROGRAM (the built gridexport), MAKE_SAMPLES (the
sample maker), PLUGIN_SOURCE (the folder that holds the plug-in's package), SOURCE_DIR and
BUILD_DIR.
"""

import json
import os
import shutil
import subprocess
import tempfile

PLUGIN_NAME = 'gridexport_processing'
# Debian's /usr/bin/qgis_process adds an option from /etc/default/qgis that 3.22 refuses.
QGIS_PROCESS = '/usr/bin/qgis_process.bin'
QGIS_PYTHON_PLUGINS = '/usr/share/qgis/python/plugins'


def required_path(name):
    value = os.environ.get(name)
    if not value or not os.path.exists(value):
        raise RuntimeError(
            '{} must name an existing path (ctest sets it), not {!r}'.format(name, value))
    return value


def gridexport_program():
    return required_path('GRIDEXPORT_PROGRAM')


def plugin_source():
    return required_path('PLUGIN_SOURCE')


def required_version():
    """The project's version, as CMake has it (PROJECT_VERSION in ctest's environment)."""
    version = os.environ.get('PROJECT_VERSION')
    if not version:
        raise RuntimeError('PROJECT_VERSION must give the project\'s version (ctest sets it)')
    return version


def make_samples(folder):
    """The sample rasters of the project (dem_utm.tif, landcover_byte.tif, ...), made in folder."""
    subprocess.run([required_path('MAKE_SAMPLES'), folder], check=True, stdout=subprocess.DEVNULL)
    return folder


def run_gridexport(arguments):
    """gridexport as a person runs it, for the reference files."""
    return subprocess.run([gridexport_program(), '--quiet'] + arguments, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def read_bytes(path):
    with open(path, 'rb') as stream:
        return stream.read()


class QgisProfile:
    """A temporary QGIS profile and plug-in folder with the plug-in enabled (or, with enable=False,
    as QGIS's system settings leave it).

    gridexport is found through $GRIDEXPORT when given, else as the plug-in finds it. QGIS's system
    settings of the machine (/etc/xdg) and its startup scripts (/usr/share/QGIS/QGIS3/startup.py, the
    user's own) are not read: an installed package does not reach the tests.
    Use it as a context manager; everything it made is removed at the end.
    """

    def __init__(self, plugin_folder=None, gridexport=None, enable=True):
        self.root = tempfile.mkdtemp(prefix='gridexport-qgis-')
        self.plugins = plugin_folder or os.path.join(self.root, 'plugins')
        if plugin_folder is None:
            os.mkdir(self.plugins)
            os.symlink(os.path.join(plugin_source(), PLUGIN_NAME),
                       os.path.join(self.plugins, PLUGIN_NAME))
        self.environment = dict(os.environ)
        self.environment.update({
            'QT_QPA_PLATFORM': 'offscreen',
            'QGIS_PLUGINPATH': self.plugins,
            'QGIS_CUSTOM_CONFIG_PATH': os.path.join(self.root, 'profile'),
            'XDG_RUNTIME_DIR': self.root,
            'XDG_CONFIG_DIRS': os.path.join(self.root, 'system-settings'),
            'XDG_DATA_DIRS': os.path.join(self.root, 'system-data'),
            'XDG_DATA_HOME': os.path.join(self.root, 'data'),
        })
        self.enable = enable
        if gridexport is not None:
            self.environment['GRIDEXPORT'] = gridexport
        else:
            self.environment.pop('GRIDEXPORT', None)

    def __enter__(self):
        if self.enable:
            self.qgis_process('plugins', 'enable', PLUGIN_NAME, check=True)
        return self

    def __exit__(self, *exception):
        shutil.rmtree(self.root, ignore_errors=True)

    def user_settings(self):
        """The path of the profile's own settings, which QGIS and qgis_process read and write."""
        return os.path.join(self.environment['QGIS_CUSTOM_CONFIG_PATH'], 'profiles', 'default', 'QGIS',
                            'QGIS3.ini')

    def qgis_process(self, *arguments, check=False):
        return subprocess.run([QGIS_PROCESS] + list(arguments), env=self.environment, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run_algorithm(self, algorithm, parameters):
        """qgis_process run with --json; returns (process, results or None)."""
        arguments = ['run', algorithm, '--json', '--']
        arguments += ['{}={}'.format(name, value) for name, value in parameters.items()]
        process = self.qgis_process(*arguments)
        results = None
        if process.returncode == 0:
            results = json.loads(process.stdout[process.stdout.index('{'):])['results']
        return process, results
