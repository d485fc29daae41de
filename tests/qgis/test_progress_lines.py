# SPDX-License-Identifier: GPL-2.0-or-later
"""The plug-in's reader of gridexport's progress lines: the agreed form, and lines it must skip."""

import sys
import unittest

import qgis_harness

sys.path.insert(0, qgis_harness.plugin_source())

from gridexport_processing.progress_lines import (  # noqa: E402
    End, File, Form, Grid, Progress, Stage, WarningReport, parse_line)

CASES = [
    ('gridexport-progress 1\n', Form('1')),
    ('stage 1 3 check Checking the source\n', Stage(1, 3, 'check', 'Checking the source')),
    ('stage 2 3 reproject Reprojecting to  WGS 84 \n',
     Stage(2, 3, 'reproject', 'Reprojecting to  WGS 84 ')),
    ('stage 3 3 export \n', Stage(3, 3, 'export', '')),
    ('progress 37.5\n', Progress(37.5)),
    ('progress 100.0', Progress(100.0)),
    ('warning no-prj The grid has no coordinate system\n',
     WarningReport('no-prj', 'The grid has no coordinate system')),
    ('file /tmp/a folder/dem 1.asc\n', File('/tmp/a folder/dem 1.asc')),
    ('end exported 0 \n', End('exported', 0, '')),
    ('end exported 0\n', End('exported', 0, '')),
    ('end failed 1 cannot export x.tif: Unsupported type of the layer\n',
     End('failed', 1, 'cannot export x.tif: Unsupported type of the layer')),
    ('end cancelled 130 cancelled; no output file was kept\n',
     End('cancelled', 130, 'cancelled; no output file was kept')),
    ('stage 1 2 ü Prüfen\n', Stage(1, 2, 'ü', 'Prüfen')),
    ('grid 2 problem ncols=200 nodata=0 differs=nrows,cellsize header=- /d/a b/c=d.asc\n',
     Grid(2, 'problem', {'ncols': '200', 'nodata': '0', 'differs': 'nrows,cellsize', 'header': '-'},
          '/d/a b/c=d.asc')),
    ('grid 1 ok /d/a.asc\n', Grid(1, 'ok', {}, '/d/a.asc')),
    ('grid 3 ok prj=same\n', Grid(3, 'ok', {}, 'prj=same')),
    # Paths with control characters come quoted as git quotes them; others as they are.
    ('file "/tmp/a\\nb.asc"\n', File('/tmp/a\nb.asc')),
    ('file "/tmp/tab\\there \\"q\\" \\\\.asc"\n', File('/tmp/tab\there "q" \\.asc')),
    ('file "/tmp/\\303\\274\\001.asc"\n', File('/tmp/\u00fc\x01.asc')),
    ('file "/tmp/ü\\r.asc"\n', File('/tmp/ü\r.asc')),
    ('file /tmp/a"b.asc\n', File('/tmp/a"b.asc')),
    ('file "\n', File('"')),
    ('grid 4 ok ncols=2 "/d/new\\nline.asc"\n', Grid(4, 'ok', {'ncols': '2'}, '/d/new\nline.asc')),
]

SKIPPED = [
    '', '\n', 'eta 12\n', 'Progress 10.0\n', 'progress\n', 'progress ten\n', 'progress nan\n',
    'stage x 3 check a\n', 'stage 1\n', 'file \n', 'end failed\n', 'end failed one text\n',
    'warning\n', ' progress 1.0\n', 'grid x ok /d/a.asc\n', 'grid 1 ok\n', 'grid 1 ok \n',
]


class ProgressLinesTest(unittest.TestCase):
    def test_lines_of_the_form(self):
        for line, event in CASES:
            with self.subTest(line):
                self.assertEqual(parse_line(line), event)

    def test_unknown_and_malformed_lines_are_skipped(self):
        for line in SKIPPED:
            with self.subTest(line):
                self.assertIsNone(parse_line(line))


if __name__ == '__main__':
    unittest.main()
