# SPDX-License-Identifier: GPL-2.0-or-later
"""Where the plug-in finds gridexport: the Processing setting, then $GRIDEXPORT, then PATH."""

import os
import shutil
import sys
import tempfile
import unittest

import qgis_harness

sys.path.insert(0, qgis_harness.plugin_source())

from gridexport_processing.executable import ExecutableNotFound, find_gridexport  # noqa: E402


class ExecutableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='gridexport-executable-')
        self.addCleanup(shutil.rmtree, self.folder)

    def program(self, name, executable=True):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        path = os.path.join(folder, 'gridexport')
        with open(path, 'w') as stream:
            stream.write('#!/bin/sh\n')
        os.chmod(path, 0o755 if executable else 0o644)
        return path

    def test_the_first_place_that_is_set_wins(self):
        setting, variable = self.program('setting'), self.program('variable')
        on_path = self.program('path')
        search_path = os.path.dirname(on_path)
        # setting, $GRIDEXPORT, the program found
        cases = [
            (setting, variable, setting),
            ('', variable, variable),
            (None, None, on_path),
            ('', '', on_path),
        ]
        for setting_value, variable_value, found in cases:
            with self.subTest(setting=setting_value, variable=variable_value):
                environment = {} if variable_value is None else {'GRIDEXPORT': variable_value}
                self.assertEqual(find_gridexport(setting_value, environment, search_path), found)

    def test_a_wrong_place_is_an_error_not_passed_over(self):
        on_path = self.program('path')
        not_executable = self.program('plain', executable=False)
        missing = os.path.join(self.folder, 'missing', 'gridexport')
        search_path = os.path.dirname(on_path)
        # setting, $GRIDEXPORT, what the message names
        cases = [
            (missing, None, 'Processing setting'),
            (not_executable, None, 'Processing setting'),
            (self.folder, None, 'Processing setting'),
            ('', missing, 'GRIDEXPORT'),
        ]
        for setting_value, variable_value, origin in cases:
            with self.subTest(setting=setting_value, variable=variable_value):
                environment = {} if variable_value is None else {'GRIDEXPORT': variable_value}
                with self.assertRaisesRegex(ExecutableNotFound, origin):
                    find_gridexport(setting_value, environment, search_path)

    def test_nowhere_is_an_error_that_says_how_to_set_it(self):
        with self.assertRaisesRegex(ExecutableNotFound, 'GRIDEXPORT.*gridexport executable'):
            find_gridexport('', {}, self.folder)


if __name__ == '__main__':
    unittest.main()
