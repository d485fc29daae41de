# SPDX-License-Identifier: GPL-2.0-or-later
"""The algorithm under real QGIS, headless: qgis_process runs it on real GeoTIFFs.

Its files must be gridexport's byte for byte; its failures must end qgis_process with a non-zero
status and the reason.
"""

import os
import shutil
import tempfile
import unittest

import qgis_harness
from qgis_harness import QgisProfile, read_bytes

ALGORITHM = 'gridexport:exportasciigrid'

# name, the algorithm's parameters besides INPUT, the file name given as OUTPUT, the same export
# as gridexport's options, and a text that the grid's header must hold (that the parameter reached
# gridexport). An OUTPUT without .asc gets it from gridexport, and the algorithm returns that grid.
EXPORTS = [
    ('arcview', {'DIALECT': 0}, 'dem.asc',
     ['--format', 'arcview'], b'cellsize      30.000000\r\n'),
    ('arcgis_comma', {'DIALECT': 1, 'CULTURE': 'de_DE.utf8'}, 'dem.asc',
     ['--format', 'arcgis', '--culture', 'de_DE.UTF-8'], b'cellsize      30\r\n'),
    ('arcgis_comma_reprojected',
     {'DIALECT': 1, 'CULTURE': 'de_DE.utf8', 'TARGET_CRS': 'EPSG:4326'}, 'dem.txt',
     ['--format', 'arcgis', '--culture', 'de_DE.UTF-8', '--target', 'EPSG:4326'],
     b'cellsize      0,000'),
    ('arcgis_comma_as_lang_spells_it',
     {'DIALECT': 1, 'CULTURE': 'de_DE.UTF-8', 'TARGET_CRS': 'EPSG:4326'}, 'dem.asc',
     ['--format', 'arcgis', '--culture', 'de_DE.UTF-8', '--target', 'EPSG:4326'],
     b'cellsize      0,000'),
    ('nodata_unscaled', {'NODATA': -1.5, 'UNSCALE': True}, 'dem.asc', ['--nodata', '-1.5', '--unscale'],
     b'-1.500000\r\n'),
]


class ProfileTest(unittest.TestCase):
    """A folder with the samples and a QGIS profile with the plug-in, for the tests of the classes below."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='gridexport-qgis-process-')
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.profile = QgisProfile(gridexport=qgis_harness.gridexport_program()).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.profile.__exit__(None, None, None)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def output_folder(self, name):
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        return folder


class QgisProcessTest(ProfileTest):

    def test_files_are_gridexports_byte_for_byte(self):
        source = os.path.join(self.samples, 'dem_utm.tif')
        for name, parameters, output, options, header_text in EXPORTS:
            with self.subTest(name):
                ours = self.output_folder(name + '_qgis')
                reference = self.output_folder(name + '_gridexport')
                process, results = self.profile.run_algorithm(
                    ALGORITHM, dict(parameters, INPUT=source, OUTPUT=os.path.join(ours, output)))
                self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
                self.assertEqual(results['OUTPUT'], os.path.join(ours, 'dem.asc'))
                qgis_harness.run_gridexport(
                    options + [source, os.path.join(reference, 'dem.asc')])

                self.assertEqual(sorted(os.listdir(ours)), ['dem.asc', 'dem.prj'])
                self.assertEqual(sorted(os.listdir(reference)), ['dem.asc', 'dem.prj'])
                for file_name in ('dem.asc', 'dem.prj'):
                    self.assertEqual(read_bytes(os.path.join(ours, file_name)),
                                     read_bytes(os.path.join(reference, file_name)), file_name)
                self.assertIn(header_text, read_bytes(os.path.join(ours, 'dem.asc'))[:200])

    def test_a_read_only_source_exports_and_stays_as_it_was(self):
        source = os.path.join(self.folder, 'read_only.tif')
        shutil.copyfile(os.path.join(self.samples, 'dem_utm.tif'), source)
        os.chmod(source, 0o444)
        before = read_bytes(source)
        folder = self.output_folder('read_only')
        process, _ = self.profile.run_algorithm(
            ALGORITHM, {'INPUT': source, 'OUTPUT': os.path.join(folder, 'dem.asc')})
        self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ['dem.asc', 'dem.prj'])
        self.assertEqual(read_bytes(source), before)

    def test_a_failure_exits_non_zero_with_gridexports_reason(self):
        from osgeo import gdal

        complex_grid = os.path.join(self.folder, 'complex.tif')
        gdal.GetDriverByName('GTiff').Create(complex_grid, 4, 3, 1, gdal.GDT_CFloat32).FlushCache()
        folder = self.output_folder('refused')
        process, _ = self.profile.run_algorithm(
            ALGORITHM, {'INPUT': complex_grid, 'OUTPUT': os.path.join(folder, 'out.asc')})
        self.assertNotEqual(process.returncode, 0)
        self.assertIn('Unsupported type of the layer', process.stdout + process.stderr)
        self.assertEqual(os.listdir(folder), [])


    def test_the_check_of_a_folder_says_whether_its_grids_line_up(self):
        stack = os.path.join(self.folder, 'checked_stack')
        qgis_harness.run_gridexport(['--like', os.path.join(self.samples, 'dem_utm.tif'), '-o', stack,
                                     os.path.join(self.samples, 'dem_utm.tif'),
                                     os.path.join(self.samples, 'landcover_byte.tif')])
        # name, the folder, whether qgis_process fails, the results, a text of its log
        cases = [
            # Each header carries its own no-data value, which modelling tools read: told, and one grid.
            ('different no-data values', stack, False, {'ONE_GRID': True, 'FILE_COUNT': 2},
             'landcover_byte.asc: NODATA_value 0 where dem_utm.asc has -9999'),
            ('missing folder', os.path.join(self.folder, 'missing'), True, None, 'No such folder: '),
        ]
        for name, folder, fails, expected, said in cases:
            with self.subTest(name):
                process, results = self.profile.run_algorithm('gridexport:checkasciistack', {'FOLDER': folder})
                self.assertEqual(process.returncode != 0, fails, process.stdout + process.stderr)
                self.assertEqual(results, expected)
                self.assertIn(said, process.stdout + process.stderr)


class RecipeProcessTest(ProfileTest):
    """The stack from a recipe under qgis_process: gridexport's files, in the folder QGIS gives."""

    def test_a_stack_from_a_recipe_is_gridexports(self):
        recipe = os.path.join(self.folder, 'stack.toml')
        with open(recipe, 'w', encoding='utf-8') as stream:
            stream.write('like = "samples/dem_utm.tif"\noutput_dir = "recipes_own"\nnodata = -9999\n\n'
                         '[[source]]\npath = "samples/landcover_byte.tif"\ncategorical = true\n\n'
                         '[[source]]\npath = "samples/dem_geographic.tif"\nname = "elevation"\n')
        # name, the parameters besides RECIPE and OUTPUT_FOLDER, the same run's options beside --recipe
        cases = [
            ('as the recipe says', {}, []),
            ('with the ArcGIS header and a mask', {'DIALECT': 1, 'MASK': True}, ['--format', 'arcgis', '--mask']),
        ]
        for name, parameters, options in cases:
            with self.subTest(name):
                ours = self.output_folder('recipe_qgis_' + name.replace(' ', '_'))
                reference = self.output_folder('recipe_gridexport_' + name.replace(' ', '_'))
                process, results = self.profile.run_algorithm(
                    'gridexport:exportasciistack', dict(parameters, RECIPE=recipe, OUTPUT_FOLDER=ours))
                self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
                qgis_harness.run_gridexport(['--recipe', recipe] + options + ['-o', reference])
                grids = sorted(name for name in os.listdir(reference) if name.endswith(('.asc', '.prj')))
                self.assertEqual(grids, ['elevation.asc', 'elevation.prj', 'landcover_byte.asc',
                                         'landcover_byte.prj'])
                self.assertEqual(sorted(name for name in os.listdir(ours) if name.endswith(('.asc', '.prj'))),
                                 grids)
                for file_name in grids:
                    self.assertEqual(read_bytes(os.path.join(ours, file_name)),
                                     read_bytes(os.path.join(reference, file_name)), file_name)
                self.assertEqual(sorted(results['OUTPUTS']),
                                 [os.path.join(ours, 'elevation.asc'), os.path.join(ours, 'landcover_byte.asc')])
                self.assertFalse(os.path.exists(os.path.join(self.folder, 'recipes_own')))


if __name__ == '__main__':
    unittest.main()
