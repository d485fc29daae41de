# SPDX-License-Identifier: GPL-2.0-or-later
"""The install as the packages lay it out: `cmake --install` with the prefix /usr into a DESTDIR (the tree that
the Debian packages hold), and the plug-in's zip for a QGIS profile.

Every file is in its place, the installed gridexport exports a sample through its link in bin with its module
and libraries found by its RPATH, the plug-in imports from the system-wide plug-in folder, and qgis_process runs
it as the install enables it (no `plugins enable`, no setting of the user's), over an administrator's own QGIS
settings, which it leaves as they were.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import qgis_harness
from qgis_harness import PLUGIN_NAME, QgisProfile, read_bytes

PRIVATE = 'usr/lib/gridexport'
PLUGINS = 'usr/share/qgis/python/plugins'
# Every file of the two packages, beside the plug-in's own files (checked against the source folder).
PROGRAM_FILES = [
    'usr/bin/gridexport',
    PRIVATE + '/gridexport',
    PRIVATE + '/ExportESRIAscii.so',
    PRIVATE + '/libkesto_gdal_engine.so',
    PRIVATE + '/libkesto_host.so',
    'usr/share/man/man1/gridexport.1.gz',
    'usr/share/bash-completion/completions/gridexport',
    'usr/share/doc/gridexport/copyright',
    'usr/share/doc/gridexport/changelog.Debian.gz',
    'usr/share/doc/gridexport/README.md',
    'usr/share/QGIS/QGIS3/startup.py',
    'usr/share/doc/qgis-plugin-gridexport/copyright',
    'usr/share/doc/qgis-plugin-gridexport/changelog.Debian.gz',
]
# An organisation's QGIS settings for every user, as an administrator keeps them in /etc/xdg/QGIS/QGIS3.ini.
ADMINISTRATORS_SETTINGS = '[qgis]\ncheckVersion=false\n\n[PythonPlugins]\nMetaSearch=false\n'
# The documentation pages are the docs folder's, but for the man page's source (installed as the man page).
MANUAL_SOURCE = 'gridexport.1'


def installed_files(root):
    found = set()
    for folder, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(folder, name), root) for name in names)
    return found


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='gridexport-install-')
        cls.root = os.path.join(cls.folder, 'root')
        build = qgis_harness.required_path('BUILD_DIR')
        subprocess.run(['cmake', '--install', build, '--prefix', '/usr'], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=cls.root))
        cls.installed = os.path.join(cls.root, 'usr', 'bin', 'gridexport')
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.source = os.path.join(cls.samples, 'dem_utm.tif')
        cls.reference = os.path.join(cls.folder, 'reference')
        os.mkdir(cls.reference)
        qgis_harness.run_gridexport([cls.source, os.path.join(cls.reference, 'dem.asc')])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def output_folder(self, name):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        return folder

    def assert_same_files(self, folder):
        self.assertEqual(sorted(os.listdir(folder)), ['dem.asc', 'dem.prj'])
        for name in ('dem.asc', 'dem.prj'):
            self.assertEqual(read_bytes(os.path.join(folder, name)),
                             read_bytes(os.path.join(self.reference, name)), name)

    def test_every_file_is_in_its_place(self):
        plugin_source = os.path.join(qgis_harness.plugin_source(), PLUGIN_NAME)
        # The plug-in's LICENSE is for its zip: the packages state it in their copyright file.
        plugin_files = {os.path.join(PLUGINS, PLUGIN_NAME, name)
                        for name in installed_files(plugin_source)
                        if '__pycache__' not in name and name != 'LICENSE'}
        docs = os.path.join(qgis_harness.required_path('SOURCE_DIR'), 'docs')
        pages = {os.path.join('usr/share/doc/gridexport', name)
                 for name in installed_files(docs) if name != MANUAL_SOURCE}
        self.assertIn('usr/share/doc/gridexport/qgis.md', pages)
        self.assertEqual(installed_files(self.root), set(PROGRAM_FILES) | plugin_files | pages)
        self.assertEqual(os.readlink(self.installed), '../lib/gridexport/gridexport')
        for name in ('gridexport', 'ExportESRIAscii.so', 'libkesto_gdal_engine.so', 'libkesto_host.so'):
            with self.subTest(name):
                dynamic = subprocess.run(['readelf', '-d', os.path.join(self.root, PRIVATE, name)],
                                         check=True, stdout=subprocess.PIPE, text=True).stdout
                self.assertRegex(dynamic, r'(RUNPATH|RPATH).*\[\$ORIGIN\]')

    def test_another_prefix_leaves_the_administrators_startup_folder_alone(self):
        root = os.path.join(self.folder, 'local')
        subprocess.run(['cmake', '--install', qgis_harness.required_path('BUILD_DIR'), '--prefix', '/usr/local'],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=root))
        self.assertIn(os.path.join('usr/local/share/qgis/python/plugins', PLUGIN_NAME, 'metadata.txt'),
                      installed_files(root))
        self.assertFalse(os.path.exists(os.path.join(root, 'usr/local/share/QGIS')))

    def test_the_licences_are_stated(self):
        source = qgis_harness.required_path('SOURCE_DIR')
        paragraphs = [dict(re.findall(r'^([A-Za-z-]+): ?(.*)$', paragraph, re.MULTILINE))
                      for paragraph in read_bytes(os.path.join(self.root, 'usr/share/doc/qgis-plugin-gridexport',
                                                               'copyright')).decode().split('\n\n')]
        self.assertTrue(paragraphs[0]['Format'].endswith('/copyright-format/1.0/'))
        used = {paragraph['License'] for paragraph in paragraphs if 'Files' in paragraph}
        stated = {paragraph['License'] for paragraph in paragraphs if list(paragraph) == ['License']}
        self.assertEqual(used, {'Expat', 'GPL-2+'})
        self.assertEqual(stated, used)
        self.assertIn('Copyright (c) 2027 the gridexport authors', read_bytes(os.path.join(source, 'LICENSE')).decode())
        gpl = read_bytes(os.path.join(qgis_harness.plugin_source(), PLUGIN_NAME, 'LICENSE')).decode()
        self.assertIn('GNU GENERAL PUBLIC LICENSE\n                       Version 2, June 1991', gpl)
        metadata = os.path.join(self.root, PLUGINS, PLUGIN_NAME, 'metadata.txt')
        self.assertIn('license=GPL-2.0-or-later', read_bytes(metadata).decode().splitlines())
        # Every Python file of the plug-in and its tests says so on its first line (after its #! line).
        python = [os.path.join(folder, name) for folder in (os.path.join(qgis_harness.plugin_source(), PLUGIN_NAME),
                                                            os.path.join(source, 'tests', 'qgis'))
                  for name in os.listdir(folder) if name.endswith('.py')]
        for path in python + [os.path.join(self.root, 'usr/share/QGIS/QGIS3/startup.py')]:
            with self.subTest(path):
                lines = [line for line in read_bytes(path).decode().splitlines()[:2] if not line.startswith('#!')]
                self.assertEqual(lines[0], '# SPDX-License-Identifier: GPL-2.0-or-later')

    def test_the_versions_are_the_projects(self):
        version = qgis_harness.required_version()
        printed = subprocess.run([self.installed, '--version'], check=True, stdout=subprocess.PIPE,
                                 text=True).stdout
        self.assertEqual(printed.split(), ['gridexport', version])
        metadata = os.path.join(self.root, PLUGINS, PLUGIN_NAME, 'metadata.txt')
        with open(metadata, encoding='utf-8') as stream:
            self.assertIn('version=' + version, stream.read().splitlines())

    def test_the_installed_program_exports_with_its_installed_module(self):
        output = self.output_folder('installed')
        # Nothing of the build tree may be reached: only the RPATHs lead the program to its parts.
        environment = {key: value for key, value in os.environ.items() if key != 'LD_LIBRARY_PATH'}
        subprocess.run([self.installed, '--quiet', self.source, os.path.join(output, 'dem.asc')],
                       check=True, env=environment)
        self.assert_same_files(output)

    def test_the_plugin_imports_from_the_system_wide_folder(self):
        plugins = os.path.join(self.root, PLUGINS)
        # QGIS's own plug-ins (Processing among them) are on QGIS's path as they are here.
        script = ('import sys; sys.path[:0] = [{!r}, {!r}]; import {}, {}.provider; '
                  'print({}.__file__)').format(plugins, qgis_harness.QGIS_PYTHON_PLUGINS, PLUGIN_NAME,
                                               PLUGIN_NAME, PLUGIN_NAME)
        imported = subprocess.run(['/usr/bin/python3', '-c', script], check=True,
                                  stdout=subprocess.PIPE, text=True).stdout
        self.assertEqual(imported.strip(), os.path.join(plugins, PLUGIN_NAME, '__init__.py'))

    def installed_profile(self, administrator=None, user=None):
        """A profile of QGIS on the install: its plug-in folder and data folder (/usr/share, whose startup.py
        QGIS runs), the administrator's settings (/etc/xdg/QGIS/QGIS3.ini) and the user's own, when given."""
        profile = QgisProfile(plugin_folder=os.path.join(self.root, PLUGINS), enable=False)
        profile.environment['XDG_DATA_DIRS'] = os.path.join(self.root, 'usr', 'share')
        profile.environment['PATH'] = os.path.join(self.root, 'usr', 'bin') + os.pathsep + os.environ['PATH']
        administrators = os.path.join(profile.environment['XDG_CONFIG_DIRS'], 'QGIS', 'QGIS3.ini')
        for path, text in ((administrators, administrator), (profile.user_settings(), user)):
            if text is not None:
                os.makedirs(os.path.dirname(path))
                with open(path, 'w', encoding='utf-8') as stream:
                    stream.write(text)
        return profile

    def test_qgis_runs_the_installed_plugin_without_enabling_it(self):
        output = self.output_folder('system_wide')
        with self.installed_profile(administrator=ADMINISTRATORS_SETTINGS) as profile:
            administrators = os.path.join(profile.environment['XDG_CONFIG_DIRS'], 'QGIS', 'QGIS3.ini')
            process, _ = profile.run_algorithm('gridexport:exportasciigrid', {
                'INPUT': self.source, 'OUTPUT': os.path.join(output, 'dem.asc')})
            self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
            self.assertIn(self.installed, process.stdout)
            self.assertIn('* ' + PLUGIN_NAME, profile.qgis_process('plugins', check=True).stdout)
            # The administrator's file is as it was; the user's settings say that the plug-in is enabled, as
            # the Plugin Manager says it.
            self.assertEqual(read_bytes(administrators), ADMINISTRATORS_SETTINGS.encode())
            self.assertIn(PLUGIN_NAME + '=true', read_bytes(profile.user_settings()).decode().splitlines())
        self.assert_same_files(output)

    def test_a_plugin_disabled_by_the_user_or_the_administrator_stays_disabled(self):
        disabled = '[PythonPlugins]\n{}=false\n'.format(PLUGIN_NAME)
        # name, the administrator's settings, the user's
        cases = [
            ('by the user', ADMINISTRATORS_SETTINGS, disabled),
            ('by the administrator', ADMINISTRATORS_SETTINGS + disabled, None),
        ]
        for name, administrator, user in cases:
            with self.subTest(name), self.installed_profile(administrator, user) as profile:
                listed = profile.qgis_process('plugins', check=True).stdout
                self.assertIn('  ' + PLUGIN_NAME, listed.splitlines())
                process, _ = profile.run_algorithm('gridexport:exportasciigrid', {
                    'INPUT': self.source, 'OUTPUT': os.path.join(self.folder, 'disabled.asc')})
                self.assertNotEqual(process.returncode, 0)
                self.assertFalse(os.path.exists(os.path.join(self.folder, 'disabled.asc')))
                settings = profile.user_settings()
                if user is None:
                    written = read_bytes(settings).decode() if os.path.exists(settings) else ''
                    self.assertNotIn(PLUGIN_NAME, written)
                else:
                    self.assertIn(PLUGIN_NAME + '=false', read_bytes(settings).decode().splitlines())

    def test_the_plugin_from_its_zip_finds_the_installed_program_on_path(self):
        archive = os.path.join(self.folder, 'gridexport_processing.zip')
        script = os.path.join(qgis_harness.required_path('SOURCE_DIR'), 'scripts', 'qgis-plugin-zip')
        subprocess.run([script, archive], check=True, stdout=subprocess.DEVNULL)
        plugins = os.path.join(self.folder, 'plugins')
        with zipfile.ZipFile(archive) as unpacked:
            names = unpacked.namelist()
            self.assertIn(PLUGIN_NAME + '/metadata.txt', names)
            self.assertIn(PLUGIN_NAME + '/LICENSE', names)
            self.assertFalse([name for name in names if '__pycache__' in name])
            unpacked.extractall(plugins)
        output = self.output_folder('from_qgis')
        with QgisProfile(plugin_folder=plugins) as profile:
            profile.environment['PATH'] = (os.path.join(self.root, 'usr', 'bin') + os.pathsep
                                           + os.environ['PATH'])
            process, _ = profile.run_algorithm('gridexport:exportasciigrid', {
                'INPUT': self.source, 'OUTPUT': os.path.join(output, 'dem.asc')})
        self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
        self.assertIn(self.installed, process.stdout)
        self.assert_same_files(output)


if __name__ == '__main__':
    unittest.main()
