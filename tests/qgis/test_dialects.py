# SPDX-License-Identifier: GPL-2.0-or-later
"""The plug-in's list of header dialects against gridexport's own table: the names in its order, the default
first, and the dialects whose header takes the culture; the bash completion offers the same names."""

import os
import re
import subprocess
import sys
import unittest

import qgis_harness

sys.path.insert(0, qgis_harness.plugin_source())

from gridexport_processing.command import DIALECTS  # noqa: E402


def run(*arguments):
    return subprocess.run([qgis_harness.gridexport_program(), *arguments], capture_output=True, text=True,
                          check=False)


class DialectTest(unittest.TestCase):
    def test_the_names_are_gridexports_in_its_order(self):
        refused = run('-f', 'no-such-dialect', 'a.tif', 'a.asc')
        self.assertEqual(refused.returncode, 2, refused.stderr)
        listed = re.search(r"unknown format 'no-such-dialect' \(use (.*)\)", refused.stderr)
        self.assertIsNotNone(listed, refused.stderr)
        self.assertEqual(re.split(r', | or ', listed.group(1)), [dialect.name for dialect in DIALECTS])

    def test_the_first_is_the_default(self):
        help_text = run('--help').stdout
        self.assertIn('{} (default;'.format(DIALECTS[0].name), help_text)

    def test_the_culture_is_for_the_dialects_that_take_it(self):
        help_text = run('--help').stdout
        culture = re.search(r'--culture NAME +the system culture for the (.*) header', help_text)
        self.assertIsNotNone(culture, help_text)
        named = re.split(r', | or ', culture.group(1))
        self.assertEqual(named, [dialect.name for dialect in DIALECTS if dialect.takes_culture])

    def test_the_completion_offers_every_name(self):
        path = os.path.join(qgis_harness.required_path('SOURCE_DIR'), 'packaging', 'gridexport.bash-completion')
        with open(path, encoding='utf-8') as completion:
            offered = re.search(r"-f \| --format\)\s*COMPREPLY=\(\$\(compgen -W '([^']*)'", completion.read())
        self.assertIsNotNone(offered)
        self.assertEqual(offered.group(1).split(), [dialect.name for dialect in DIALECTS])


if __name__ == '__main__':
    unittest.main()
