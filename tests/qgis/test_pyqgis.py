# SPDX-License-Identifier: GPL-2.0-or-later
"""The algorithms inside a PyQGIS session: a cancel from QGIS's feedback, the progress it gets, the
layers it refuses, the grid it hands back to QGIS, the stack export.

Run with the names of the test classes to run (CancelTest, ProgressTest, LayerTest, MessageTest,
CultureTest, SourceCrsTest, OutputTest, SettingTest, StackTest, ValuesTest, StackOptionsTest, CheckTest), or
none for all.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import pyqgis_session
import qgis_harness

SESSION = pyqgis_session.start()

import numpy  # noqa: E402
import processing  # noqa: E402
from osgeo import gdal, osr  # noqa: E402
from qgis.core import (  # noqa: E402
    QgsApplication,
    QgsCoordinateReferenceSystem,
    QgsProcessingContext,
    QgsProcessingException,
    QgsProcessingFeedback,
    QgsProcessingOutputLayerDefinition,
    QgsProject,
    QgsRasterLayer,
)

ALGORITHM = 'gridexport:exportasciigrid'


def make_bands(path):
    """Three packed Int16 bands of values on part of the sample DEM's grid: scale 0.5, offset 10, no-data -1."""
    dataset = gdal.GetDriverByName('GTiff').Create(path, 40, 30, 3, gdal.GDT_Int16)
    dataset.SetGeoTransform((500600.0, 60.0, 0.0, 5584400.0, 0.0, -60.0))
    system = osr.SpatialReference()
    system.ImportFromEPSG(32633)
    dataset.SetProjection(system.ExportToWkt())
    cells = numpy.arange(40 * 30, dtype=numpy.int16).reshape(30, 40)
    for number in (1, 2, 3):
        band = dataset.GetRasterBand(number)
        band.SetNoDataValue(-1)
        band.SetScale(0.5)
        band.SetOffset(10.0)
        values = cells * number
        values[0, :5] = -1
        band.WriteArray(values)
    dataset = None
    return path


def gdal_sources(folder, source):
    """name, a GDAL source of the raster source that is no file of its own: a file in an archive, a GeoPackage
    table, a NetCDF variable, made in folder."""
    zipped = os.path.join(folder, 'zipped.zip')
    with zipfile.ZipFile(zipped, 'w') as archive:
        archive.write(source, 'dem_utm.tif')
    package = os.path.join(folder, 'tables.gpkg')
    gdal.Translate(package, source, format='GPKG', creationOptions=['RASTER_TABLE=dem'])
    netcdf = os.path.join(folder, 'variables.nc')
    gdal.Translate(netcdf, source, format='netCDF')
    return [
        ('zip', '/vsizip/' + zipped + '/dem_utm.tif'),
        ('geopackage', 'GPKG:' + package + ':dem'),
        ('netcdf', 'NETCDF:"' + netcdf + '":Band1'),
    ]


def assert_same_folders(test, ours, reference):
    """The same files in both folders, byte for byte; returns their names."""
    names = sorted(os.listdir(reference))
    test.assertTrue(names)
    test.assertEqual(sorted(os.listdir(ours)), names)
    for name in names:
        test.assertEqual(qgis_harness.read_bytes(os.path.join(ours, name)),
                         qgis_harness.read_bytes(os.path.join(reference, name)), name)
    return names


def make_grid(path, columns, rows):
    """A Float32 GeoTIFF in UTM 33 north, a different value in every cell, compressed."""
    dataset = gdal.GetDriverByName('GTiff').Create(
        path, columns, rows, 1, gdal.GDT_Float32, ['COMPRESS=DEFLATE', 'TILED=YES'])
    dataset.SetGeoTransform((500000.0, 10.0, 0.0, 6000000.0, 0.0, -10.0))
    system = osr.SpatialReference()
    system.ImportFromEPSG(32633)
    dataset.SetProjection(system.ExportToWkt())
    band = dataset.GetRasterBand(1)
    band.SetNoDataValue(-9999.0)
    row = numpy.arange(columns, dtype=numpy.float32) * 0.25
    for y in range(rows):
        band.WriteArray((row + y * 0.125).reshape(1, columns), 0, y)
    dataset = None
    return path


class RecordingFeedback(QgsProcessingFeedback):
    """Keeps what reaches QGIS's feedback.

    Given a stage number, it cancels at the first progress within that stage: the first report
    after the stage's text that is above the percent at which the stage began.
    """

    def __init__(self, cancel_in_stage=None):
        super().__init__()
        self.percents = []
        self.texts = []
        self.warnings = []
        self.logged = []
        self.cancel_in_stage = cancel_in_stage
        self.stage_start = None
        self.progressChanged.connect(self._progress)

    def _progress(self, percent):
        self.percents.append(percent)
        if self.stage_start is not None and percent > self.stage_start and not self.isCanceled():
            self.cancel()

    def setProgressText(self, text):  # noqa: N802
        self.texts.append(text)
        if len(self.texts) == self.cancel_in_stage:
            self.stage_start = self.progress()
        super().setProgressText(text)

    def pushWarning(self, text):  # noqa: N802
        self.warnings.append(text)
        super().pushWarning(text)

    def pushConsoleInfo(self, text):  # noqa: N802
        self.logged.append(text)
        super().pushConsoleInfo(text)

    def pushInfo(self, text):  # noqa: N802
        self.logged.append(text)
        super().pushInfo(text)

    def reportError(self, text, fatal=False):  # noqa: N802
        self.logged.append(text)
        super().reportError(text, fatal)


def assert_one_cancel_text(test, message):
    """A cancel's message says so once, in gridexport's words ("Cancelled; no output file was kept")."""
    test.assertTrue(message.startswith('Cancelled; '), message)
    test.assertEqual(message.lower().count('cancel'), 1, message)


class Folder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='gridexport-pyqgis-test-')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def subfolder(self, name):
        folder = os.path.join(self.folder, name.replace(' ', '_'))
        os.mkdir(folder)
        return folder

    def run_algorithm(self, parameters, feedback):
        return processing.run(ALGORITHM, parameters, context=QgsProcessingContext(),
                              feedback=feedback)


class CancelTest(Folder):
    """A cancel from QGIS's feedback reaches gridexport, which stops and keeps no file."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.grid = make_grid(os.path.join(cls.folder, 'big.tif'), 4000, 5000)

    def test_cancel_keeps_no_file(self):
        # name, parameters besides INPUT and OUTPUT, the stage in which the feedback cancels: the
        # stages are the check, the reprojection when there is a target, and the export.
        cases = [
            ('during the export', {}, 2),
            ('during the reprojection', {'TARGET_CRS': 'EPSG:4326'}, 2),
            ('during the export of the reprojected grid', {'TARGET_CRS': 'EPSG:4326'}, 3),
        ]
        for name, parameters, stage in cases:
            with self.subTest(name):
                output = self.subfolder(name)
                feedback = RecordingFeedback(stage)
                with self.assertRaises(QgsProcessingException) as raised:
                    self.run_algorithm(
                        dict(parameters, INPUT=self.grid, OUTPUT=os.path.join(output, 'big.asc')),
                        feedback)
                assert_one_cancel_text(self, str(raised.exception))
                self.assertTrue(feedback.isCanceled())
                self.assertGreaterEqual(len(feedback.texts), stage)
                self.assertLess(max(feedback.percents), 100.0)
                self.assertEqual(os.listdir(output), [])

    def test_a_cancelled_stack_keeps_no_file(self):
        sources = []
        for name in ('first.tif', 'second.tif'):
            sources.append(os.path.join(self.folder, name))
            shutil.copyfile(self.grid, sources[-1])
        output = self.subfolder('stack')
        # The stack's stages: the template's check, then the warps and exports of all sources.
        feedback = RecordingFeedback(2)
        with self.assertRaises(QgsProcessingException) as raised:
            processing.run('gridexport:exportasciistack', {
                'INPUTS': sources, 'TEMPLATE': self.grid, 'OUTPUT_FOLDER': output},
                feedback=feedback)
        assert_one_cancel_text(self, str(raised.exception))
        self.assertLess(max(feedback.percents), 100.0)
        self.assertEqual(os.listdir(output), [])

    def test_a_cancel_is_said_once_in_gridexports_words(self):
        from gridexport_processing.feedback_run import _Report
        from gridexport_processing.child_run import Outcome
        from gridexport_processing.progress_lines import End

        # the text of gridexport's last line, what QGIS says
        cases = [
            ('cancelled; no output file was kept', 'Cancelled; no output file was kept'),
            ('cancelled; no file of the stack was kept', 'Cancelled; no file of the stack was kept'),
            ('', 'Cancelled; no output file was kept'),
        ]
        for text, said in cases:
            with self.subTest(text):
                report = _Report(QgsProcessingFeedback())
                report.on_event(End('cancelled', 130, text))
                with self.assertRaises(QgsProcessingException) as raised:
                    report.files_or_raise(Outcome(130, True, False))
                self.assertEqual(str(raised.exception), said)


class ProgressTest(Folder):
    def test_progress_reaches_the_feedback_between_the_stages(self):
        # Twelve bands of the engine's 4 MiB: gridexport reports progress at least once a band.
        grid = make_grid(os.path.join(self.folder, 'medium.tif'), 2000, 6000)
        feedback = RecordingFeedback()
        output = os.path.join(self.folder, 'medium.asc')
        results = self.run_algorithm({'INPUT': grid, 'OUTPUT': output}, feedback)
        self.assertEqual(results['OUTPUT'], output)
        self.assertGreaterEqual(len(feedback.texts), 2)
        # More steps than the stages give: the progress of the export itself, never going back.
        self.assertGreater(len(set(feedback.percents)), len(feedback.texts) + 2)
        self.assertEqual(feedback.percents, sorted(feedback.percents))
        self.assertEqual(feedback.percents[-1], 100.0)


class LayerTest(Folder):
    """Which layers the algorithm hands to gridexport: any raster that QGIS reads through GDAL."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.source = os.path.join(cls.samples, 'dem_utm.tif')

    def test_gdal_layers_that_are_no_files_are_exported(self):
        for name, source in gdal_sources(self.folder, self.source):
            with self.subTest(name):
                layer = QgsRasterLayer(source, name, 'gdal')
                self.assertTrue(layer.isValid(), source)
                output = os.path.join(self.subfolder(name), 'dem.asc')
                results = self.run_algorithm({'INPUT': layer, 'OUTPUT': output}, RecordingFeedback())
                self.assertEqual(results['OUTPUT'], output)

    def test_a_layer_gdal_does_not_read_is_refused_with_what_works(self):
        layer = QgsRasterLayer(
            '?crs=EPSG:32633&extent=500000,5580500,506000,5585000&width=200&height=150'
            '&formula=%22dem@1%22&dem:uri=' + self.source + '&dem:provider=gdal', 'computed',
            'virtualraster')
        self.assertTrue(layer.isValid())
        output = self.subfolder('refused')
        with self.assertRaises(QgsProcessingException) as raised:
            self.run_algorithm({'INPUT': layer, 'OUTPUT': os.path.join(output, 'computed.asc')},
                               RecordingFeedback())
        self.assertRegex(str(raised.exception),
                         r'^Layer "computed" is read by the virtualraster data provider, not by GDAL: '
                         r'save it as a GeoTIFF .* and export that file: ')
        self.assertEqual(os.listdir(output), [])

    def test_a_colour_image_blended_to_grey_warns_in_the_log(self):
        colour = os.path.join(self.samples, 'rgb_image.tif')
        for name, parameters, warned in [('blended', {}, True), ('one band', {'BAND': 2}, False)]:
            with self.subTest(name):
                feedback = RecordingFeedback()
                output = os.path.join(self.subfolder('colour ' + name), 'rgb_image.asc')
                self.run_algorithm(dict(parameters, INPUT=colour, OUTPUT=output), feedback)
                grey = [text for text in feedback.warnings if 'blended into one grey value' in text]
                self.assertEqual(bool(grey), warned, feedback.warnings)


class MessageTest(Folder):
    """gridexport's outcome reaches QGIS once, in QGIS's words: the reason, then the path."""

    def test_a_failure_is_told_once_without_the_command_line(self):
        # QGIS reads a grid of complex cells; gridexport refuses its cell type.
        complex_grid = os.path.join(self.folder, 'complex.tif')
        dataset = gdal.GetDriverByName('GTiff').Create(complex_grid, 4, 3, 1, gdal.GDT_CFloat32)
        dataset.SetGeoTransform((500000.0, 30.0, 0.0, 5585000.0, 0.0, -30.0))
        dataset = None
        feedback = RecordingFeedback()
        output = os.path.join(self.subfolder('refused'), 'complex.asc')
        with self.assertRaises(QgsProcessingException) as raised:
            self.run_algorithm({'INPUT': complex_grid, 'OUTPUT': output}, feedback)
        message = str(raised.exception)
        self.assertTrue(message.startswith('Unsupported type of the layer'), message)
        self.assertTrue(message.endswith(': ' + complex_grid), message)
        self.assertFalse([text for text in feedback.logged + feedback.warnings + feedback.texts
                          if 'Unsupported type' in text], feedback.logged)

    def test_gridexports_reason_replaces_its_command_line_words(self):
        from gridexport_processing.messages import qgis_message

        # gridexport's text, what QGIS says
        cases = [
            ('cannot export /d/a.tif: no such file: /d/a.tif', 'No such file: /d/a.tif'),
            ('cannot export /d/c.tif: Unsupported type of the layer',
             'Unsupported type of the layer: /d/c.tif'),
            ('gridexport: cannot create /x/y.asc: no such folder', 'Cannot create /x/y.asc: no such folder'),
            ("the culture 'xx' is not installed on this system ('locale -a' lists the installed ones)",
             "The culture 'xx' is not installed on this system"),
            ('moves the grid by 0.2 cells; the ArcGIS dialect (-f arcgis) writes 15 digits',
             'Moves the grid by 0.2 cells; the ArcGIS dialect writes 15 digits'),
            ('unknown format \'x\' (use arcview or arcgis)', "Unknown format 'x' (use arcview or arcgis)"),
            ("usage: SOURCE and DEST are required Try 'gridexport --help'.",
             'Usage: SOURCE and DEST are required'),
            ('cells of -9999 (-9999 cells) kept', 'Cells of -9999 (-9999 cells) kept'),
            ('geo.asc: nrows 200 where the others have 150', 'geo.asc: nrows 200 where the others have 150'),
            ('samples/a.tif: a band of several', 'samples/a.tif: a band of several'),
            ('band 2 holds packed values (scale 0.5, offset 10): they were written as stored; --unscale writes '
             'them unpacked', 'Band 2 holds packed values (scale 0.5, offset 10): they were written as stored; '
             '"Unpack packed values" writes them unpacked'),
            ('-b and --all-bands cannot be combined: -b names one band',
             '"Band" and "Every band" cannot be combined: "Band" names one band'),
            ('the source has 3 bands: band 1 was exported (-b N exports band N, --all-bands every band)',
             'The source has 3 bands: band 1 was exported'),
            ('a grid of 2-3 cells, x-y and -9999', 'A grid of 2-3 cells, x-y and -9999'),
        ]
        for text, said in cases:
            with self.subTest(text):
                self.assertEqual(qgis_message(text), said)


class CultureTest(Folder):
    """The culture is a choice among the installed ones, used and checked for the ArcGIS header only."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = os.path.join(
            qgis_harness.make_samples(os.path.join(cls.folder, 'samples')), 'dem_utm.tif')

    def test_the_choices_are_the_installed_cultures(self):
        from gridexport_processing.cultures import FROM_ENVIRONMENT

        algorithm = QgsApplication.processingRegistry().createAlgorithmById(ALGORITHM)
        listed = subprocess.run(['locale', '-a'], stdout=subprocess.PIPE, text=True, check=True).stdout
        options = algorithm.parameterDefinition('CULTURE').options()
        self.assertEqual(options, [FROM_ENVIRONMENT] + sorted(set(listed.split())))
        self.assertIn('de_DE.utf8', options)

    def test_a_culture_is_taken_in_either_spelling(self):
        from gridexport_processing.cultures import FROM_ENVIRONMENT, listed_culture

        # the choice given, the installed culture it names in the list's spelling (None: no installed one)
        cases = [
            ('de_DE.utf8', 'de_DE.utf8'),
            ('de_DE.UTF-8', 'de_DE.utf8'),
            ('de_DE.UTF8', 'de_DE.utf8'),
            ('de_DE.utf-8', 'de_DE.utf8'),
            (FROM_ENVIRONMENT, FROM_ENVIRONMENT),
            ('de_DE', None),
            ('de_AT.UTF-8', None),
            ('xx_YY.UTF-8', None),
            ('', None),
            (None, None),
        ]
        for choice, listed in cases:
            with self.subTest(choice):
                self.assertEqual(listed_culture(choice), listed)

    def test_both_spellings_give_the_header_of_the_culture(self):
        # The geographic grid's cell size has decimals: a comma in the header shows the culture's use.
        geographic = os.path.join(os.path.dirname(self.source), 'dem_geographic.tif')
        reference = self.subfolder('reference')
        qgis_harness.run_gridexport(['-f', 'arcgis', '--culture', 'de_DE.UTF-8', geographic,
                                     os.path.join(reference, 'dem_geographic.asc')])
        # The plug-in passes the culture as the list spells it, which the stack's kept recipe records.
        stack_reference = self.subfolder('stack reference')
        qgis_harness.run_gridexport(['-f', 'arcgis', '--culture', 'de_DE.utf8', '--nodata', '-1.5', '--like',
                                     self.source, '-o', stack_reference, geographic])
        for spelling in ('de_DE.utf8', 'de_DE.UTF-8'):
            with self.subTest(spelling):
                single = self.subfolder('single ' + spelling)
                self.run_algorithm({'INPUT': geographic, 'DIALECT': 1, 'CULTURE': spelling,
                                    'OUTPUT': os.path.join(single, 'dem_geographic.asc')}, RecordingFeedback())
                names = assert_same_folders(self, single, reference)
                self.assertRegex(qgis_harness.read_bytes(os.path.join(single, names[0]))[:300],
                                 rb'cellsize +0,[0-9]')
                stack = self.subfolder('stack ' + spelling)
                processing.run('gridexport:exportasciistack', {
                    'INPUTS': [geographic], 'TEMPLATE': self.source, 'NODATA': -1.5, 'DIALECT': 1,
                    'CULTURE': spelling, 'OUTPUT_FOLDER': stack}, feedback=RecordingFeedback())
                grids = [name for name in assert_same_folders(self, stack, stack_reference) if name.endswith('.asc')]
                self.assertRegex(qgis_harness.read_bytes(os.path.join(stack, grids[0]))[:300],
                                 rb'NODATA_value +-1,5')

    def test_a_culture_counts_for_the_arcgis_header_only(self):
        # name, DIALECT, CULTURE, the header's cell size line, or None for a refusal by QGIS's check
        cases = [
            ('arcgis with a comma culture', 1, 'de_DE.utf8', b'cellsize      30\r\n'),
            ('arcgis from the environment', 1, 'From the environment', b'cellsize      30\r\n'),
            ('arcview ignores a culture that is not installed', 0, 'xx_YY.utf8',
             b'cellsize      30.000000\r\n'),
            ('arcgis refuses a culture that is not installed', 1, 'xx_YY.utf8', None),
            ('arcgis refuses one in the other spelling too', 1, 'xx_YY.UTF-8', None),
        ]
        for name, dialect, culture, header in cases:
            with self.subTest(name):
                output = os.path.join(self.subfolder(name), 'dem.asc')
                parameters = {'INPUT': self.source, 'DIALECT': dialect, 'CULTURE': culture, 'OUTPUT': output}
                if header is None:
                    with self.assertRaisesRegex(QgsProcessingException, 'CULTURE'):
                        self.run_algorithm(parameters, RecordingFeedback())
                    self.assertFalse(os.path.exists(output))
                    continue
                self.run_algorithm(parameters, RecordingFeedback())
                self.assertIn(header, qgis_harness.read_bytes(output)[:200])


class SourceCrsTest(Folder):
    """A layer whose system in QGIS is not its file's: the single export states it to gridexport, a stack
    refuses it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        # A grid on the DEM's without a coordinate system.
        cls.bare = os.path.join(cls.folder, 'bare.tif')
        dataset = gdal.GetDriverByName('GTiff').Create(cls.bare, 4, 3, 1, gdal.GDT_Float32)
        dataset.SetGeoTransform((500000.0, 30.0, 0.0, 5585000.0, 0.0, -30.0))
        dataset = None

    def bare_layer(self, crs):
        layer = QgsRasterLayer(self.bare, 'bare', 'gdal')
        self.assertTrue(layer.isValid())
        self.assertFalse(layer.dataProvider().crs().isValid())
        layer.setCrs(crs)
        return layer

    def test_the_layers_system_is_stated_where_the_file_has_none(self):
        from gridexport_processing.source_layers import stated_crs

        utm = QgsCoordinateReferenceSystem('EPSG:32633')
        self.assertEqual(stated_crs(self.bare_layer(utm)), 'EPSG:32633')
        own = QgsRasterLayer(os.path.join(self.samples, 'dem_utm.tif'), 'own', 'gdal')
        self.assertIsNone(stated_crs(own))
        custom = QgsCoordinateReferenceSystem.fromProj(
            '+proj=tmerc +lat_0=0 +lon_0=15.5 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84 +units=m +no_defs')
        self.assertIn('15.5', stated_crs(self.bare_layer(custom)))
        output = os.path.join(self.subfolder('stated'), 'bare.asc')
        self.run_algorithm({'INPUT': self.bare_layer(utm), 'OUTPUT': output}, RecordingFeedback())
        reference = os.path.join(self.subfolder('reference'), 'dem.asc')
        qgis_harness.run_gridexport([os.path.join(self.samples, 'dem_utm.tif'), reference])
        self.assertEqual(qgis_harness.read_bytes(output[:-4] + '.prj'),
                         qgis_harness.read_bytes(reference[:-4] + '.prj'))

    def test_a_stack_refuses_a_layer_whose_system_is_not_its_files(self):
        output = self.subfolder('stack')
        with self.assertRaisesRegex(QgsProcessingException, 'layer "bare" differs from the file'):
            processing.run('gridexport:exportasciistack', {
                'INPUTS': [self.bare_layer(QgsCoordinateReferenceSystem('EPSG:32633'))],
                'TEMPLATE': os.path.join(self.samples, 'dem_utm.tif'), 'OUTPUT_FOLDER': output},
                feedback=RecordingFeedback())
        self.assertEqual(os.listdir(output), [])


class OutputTest(Folder):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.source = os.path.join(cls.samples, 'dem_utm.tif')

    def test_qgis_loads_the_grid_that_was_written(self):
        context = QgsProcessingContext()
        context.setProject(QgsProject.instance())
        requested = os.path.join(self.folder, 'loaded.txt')
        output = QgsProcessingOutputLayerDefinition(requested, QgsProject.instance())
        algorithm = QgsApplication.processingRegistry().createAlgorithmById(ALGORITHM)
        results, ok = algorithm.run({'INPUT': self.source, 'OUTPUT': output}, context,
                                    RecordingFeedback())
        self.assertTrue(ok)
        grid = os.path.join(self.folder, 'loaded.asc')
        self.assertEqual(results['OUTPUT'], grid)
        self.assertEqual(list(context.layersToLoadOnCompletion()), [grid])

    def test_a_target_without_an_authority_code_reaches_gridexport_as_its_definition(self):
        definition = ('+proj=tmerc +lat_0=0 +lon_0=15.5 +k=0.9996 +x_0=500000 +y_0=0 '
                      '+datum=WGS84 +units=m +no_defs')
        target = QgsCoordinateReferenceSystem.fromProj(definition)
        self.assertEqual(target.authid(), '')
        ours, reference = self.subfolder('custom_qgis'), self.subfolder('custom_gridexport')
        self.run_algorithm(
            {'INPUT': self.source, 'TARGET_CRS': target, 'OUTPUT': os.path.join(ours, 'dem.asc')},
            RecordingFeedback())
        qgis_harness.run_gridexport(
            ['--target', definition, self.source, os.path.join(reference, 'dem.asc')])
        for name in ('dem.asc', 'dem.prj'):
            self.assertEqual(qgis_harness.read_bytes(os.path.join(ours, name)),
                             qgis_harness.read_bytes(os.path.join(reference, name)), name)
        self.assertIn(b'PARAMETER["Central_Meridian",15.5]',
                      qgis_harness.read_bytes(os.path.join(ours, 'dem.prj')))


class SettingTest(Folder):
    """The Processing setting "gridexport executable" comes before $GRIDEXPORT."""

    def setUp(self):
        from gridexport_processing import settings
        from processing.core.ProcessingConfig import ProcessingConfig

        self.addCleanup(ProcessingConfig.setSettingValue, settings.EXECUTABLE, '')
        self.addCleanup(os.environ.__setitem__, 'GRIDEXPORT', os.environ['GRIDEXPORT'])
        os.environ['GRIDEXPORT'] = os.path.join(self.folder, 'no-gridexport-here')
        self.set_program = lambda path: ProcessingConfig.setSettingValue(settings.EXECUTABLE, path)
        self.source = os.path.join(
            qgis_harness.make_samples(os.path.join(self.folder, 'samples')), 'landcover_byte.tif')

    def test_the_setting_names_the_program(self):
        self.set_program(qgis_harness.gridexport_program())
        output = os.path.join(self.subfolder('set'), 'land.asc')
        results = self.run_algorithm({'INPUT': self.source, 'OUTPUT': output}, RecordingFeedback())
        self.assertEqual(results['OUTPUT'], output)

    def test_a_setting_that_names_no_program_is_an_error(self):
        self.set_program(self.folder)
        with self.assertRaisesRegex(QgsProcessingException, 'Processing setting'):
            self.run_algorithm({'INPUT': self.source,
                                'OUTPUT': os.path.join(self.subfolder('wrong'), 'land.asc')},
                               RecordingFeedback())


class StackTest(Folder):
    """The stack's files are gridexport's, byte for byte, with each resampling and dialect."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))

    def test_stack_files_are_gridexports_byte_for_byte(self):
        samples = self.samples
        template = os.path.join(samples, 'dem_utm.tif')
        sources = [os.path.join(samples, name)
                   for name in ('landcover_byte.tif', 'dem_geographic.tif', 'landcover_geographic.tif')]
        # name, RESAMPLING, DIALECT, the same stack as gridexport's options
        cases = [
            ('automatic arcview', 0, 0, ['--format', 'arcview']),
            ('nearest arcgis', 1, 1, ['--format', 'arcgis', '-r', 'nearest']),
            ('bilinear arcview', 2, 0, ['--format', 'arcview', '-r', 'bilinear']),
            ('cubic arcgis', 3, 1, ['--format', 'arcgis', '-r', 'cubic']),
        ]
        for name, resampling, dialect, options in cases:
            with self.subTest(name):
                ours = os.path.join(self.folder, name.replace(' ', '_') + '_qgis')
                reference = os.path.join(self.folder, name.replace(' ', '_') + '_gridexport')
                context = QgsProcessingContext()
                context.setProject(QgsProject.instance())
                results = processing.run('gridexport:exportasciistack', {
                    'INPUTS': sources, 'TEMPLATE': template, 'RESAMPLING': resampling,
                    'DIALECT': dialect, 'OUTPUT_FOLDER': ours}, context=context,
                    feedback=RecordingFeedback())
                qgis_harness.run_gridexport(
                    options + ['--like', template, '-o', reference] + sources)
                names = sorted(os.listdir(reference))
                # The grids and projection files, and the recipe that the stack's folder keeps.
                self.assertEqual(len(names), 2 * len(sources) + 1)
                self.assertIn('.gridexport-recipe.toml', names)
                self.assertEqual(sorted(os.listdir(ours)), names)
                grids = [os.path.join(ours, name) for name in names if name.endswith('.asc')]
                self.assertEqual(sorted(results['OUTPUTS']), grids)
                self.assertEqual(sorted(context.layersToLoadOnCompletion()), grids)
                for file_name in names:
                    self.assertEqual(qgis_harness.read_bytes(os.path.join(ours, file_name)),
                                     qgis_harness.read_bytes(os.path.join(reference, file_name)),
                                     file_name)

    def test_a_refused_source_is_a_warning_and_the_run_an_error_that_keeps_nothing(self):
        # A grid without a coordinate system cannot be placed on the template's grid.
        refused = os.path.join(self.folder, 'unplaced.tif')
        dataset = gdal.GetDriverByName('GTiff').Create(refused, 4, 3, 1, gdal.GDT_Float32)
        dataset.SetGeoTransform((500000.0, 30.0, 0.0, 5585000.0, 0.0, -30.0))
        dataset = None
        output = self.subfolder('partly')
        feedback = RecordingFeedback()
        with self.assertRaises(QgsProcessingException) as raised:
            processing.run('gridexport:exportasciistack', {
                'INPUTS': [os.path.join(self.samples, 'landcover_byte.tif'), refused],
                'TEMPLATE': os.path.join(self.samples, 'dem_utm.tif'), 'OUTPUT_FOLDER': output},
                feedback=feedback)
        self.assertIn('1 of 2 sources written; no file of the stack was kept', str(raised.exception))
        # gridexport's reason for the refusal reaches the log as a warning that names the source.
        self.assertTrue([text for text in feedback.warnings if refused in text])
        # A stack is kept whole or not at all: the folder is as it was.
        self.assertEqual(os.listdir(output), [])


class ValuesTest(Folder):
    """The band, every band, the no-data value and unpacking reach gridexport: the files are its own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = make_bands(os.path.join(cls.folder, 'packed.tif'))

    def test_each_setting_gives_gridexports_files(self):
        # name, the parameters besides INPUT and OUTPUT, the same export as gridexport's options, the grids
        cases = [
            ('band 1 of several with a warning', {}, [], ['packed.asc']),
            ('band', {'BAND': 2}, ['-b', '2'], ['packed.asc']),
            ('every band', {'ALL_BANDS': True}, ['--all-bands'],
             ['packed_b1.asc', 'packed_b2.asc', 'packed_b3.asc']),
            ('no-data value', {'NODATA': -32768.5}, ['--nodata', '-32768.5'], ['packed.asc']),
            ('no-data value 0', {'NODATA': 0}, ['--nodata', '0'], ['packed.asc']),
            ('unpacked band', {'BAND': 3, 'UNSCALE': True}, ['-b', '3', '--unscale'], ['packed.asc']),
        ]
        for name, parameters, options, grids in cases:
            with self.subTest(name):
                ours, reference = self.subfolder(name + ' qgis'), self.subfolder(name + ' gridexport')
                context = QgsProcessingContext()
                context.setProject(QgsProject.instance())
                output = QgsProcessingOutputLayerDefinition(os.path.join(ours, 'packed.asc'),
                                                            QgsProject.instance())
                feedback = RecordingFeedback()
                results = processing.run(ALGORITHM, dict(parameters, INPUT=self.source, OUTPUT=output),
                                         context=context, feedback=feedback)
                qgis_harness.run_gridexport(options + [self.source, os.path.join(reference, 'packed.asc')])
                assert_same_folders(self, ours, reference)
                written = [os.path.join(ours, grid) for grid in grids]
                self.assertEqual(results['OUTPUT'], written[0])
                self.assertEqual(results['OUTPUTS'], written)
                self.assertEqual(sorted(context.layersToLoadOnCompletion()), written)
                warned = [text for text in feedback.warnings if 'has 3 bands' in text]
                self.assertEqual(bool(warned), not {'BAND', 'ALL_BANDS'} & set(parameters), feedback.warnings)

    def test_the_values_written_are_the_settings(self):
        output = os.path.join(self.subfolder('values'), 'packed.asc')
        self.run_algorithm({'INPUT': self.source, 'BAND': 2, 'NODATA': -5, 'UNSCALE': True, 'OUTPUT': output},
                           RecordingFeedback())
        lines = qgis_harness.read_bytes(output).split(b'\r\n')
        self.assertEqual(lines[5].split(), [b'NODATA_value', b'-5.000000'])
        # Row 0 begins with five no-data cells, then band 2's packed 10 and 12: 10 + 0.5 * 10, 10 + 0.5 * 12.
        self.assertEqual([float(word) for word in lines[6].split()[:7]], [-5.0] * 5 + [15.0, 16.0])


class StackOptionsTest(Folder):
    """The stack's band, values, source system, mask and class grids reach gridexport: its files, byte for
    byte."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.template = os.path.join(cls.samples, 'dem_utm.tif')
        cls.packed = make_bands(os.path.join(cls.folder, 'packed.tif'))
        # A corner of the DEM's grid without a coordinate system.
        cls.bare = os.path.join(cls.folder, 'bare.tif')
        dataset = gdal.GetDriverByName('GTiff').Create(cls.bare, 4, 3, 1, gdal.GDT_Float32)
        dataset.SetGeoTransform((500000.0, 30.0, 0.0, 5585000.0, 0.0, -30.0))
        dataset.GetRasterBand(1).Fill(7.0)
        dataset = None

    def sample(self, name):
        return os.path.join(self.samples, name)

    def test_stack_options_give_gridexports_files(self):
        geographic, classes = self.sample('dem_geographic.tif'), self.sample('landcover_geographic.tif')
        # name, INPUTS, the parameters besides INPUTS, TEMPLATE and OUTPUT_FOLDER, gridexport's options and
        # sources, the grids written
        cases = [
            ('band, unpacked', [self.packed], {'BAND': 2, 'UNSCALE': True},
             ['-b', '2', '--unscale', self.packed], ['packed.asc']),
            ('no-data value, mask', [self.packed, geographic], {'NODATA': -9999, 'MASK': True},
             ['--nodata', '-9999', '--mask', self.packed, geographic], ['dem_geographic.asc', 'packed.asc']),
            ('every band', [self.packed], {'ALL_BANDS': True}, ['--all-bands', self.packed],
             ['packed_b1.asc', 'packed_b2.asc', 'packed_b3.asc']),
            ('source system', [self.bare], {'SOURCE_CRS': 'EPSG:32633'}, ['-s', 'EPSG:32633', self.bare],
             ['bare.asc']),
            ('class grid apart from the inputs', [geographic], {'CATEGORICAL': [classes], 'RESAMPLING': 3},
             ['-r', 'cubic', '--categorical', classes, geographic, classes],
             ['dem_geographic.asc', 'landcover_geographic.asc']),
            ('class grid among the inputs', [classes, geographic], {'CATEGORICAL': [classes], 'RESAMPLING': 2},
             ['-r', 'bilinear', '--categorical', classes, classes, geographic],
             ['dem_geographic.asc', 'landcover_geographic.asc']),
        ]
        for name, inputs, parameters, options, grids in cases:
            with self.subTest(name):
                ours, reference = self.subfolder(name + ' qgis'), self.subfolder(name + ' gridexport')
                context = QgsProcessingContext()
                context.setProject(QgsProject.instance())
                results = processing.run('gridexport:exportasciistack', dict(
                    parameters, INPUTS=inputs, TEMPLATE=self.template, OUTPUT_FOLDER=ours),
                    context=context, feedback=RecordingFeedback())
                qgis_harness.run_gridexport(['--like', self.template, '-o', reference] + options)
                assert_same_folders(self, ours, reference)
                written = [os.path.join(ours, grid) for grid in grids]
                self.assertEqual(sorted(results['OUTPUTS']), written)
                self.assertEqual(sorted(context.layersToLoadOnCompletion()), written)

    def test_a_class_grid_is_resampled_by_nearest_neighbour(self):
        classes = self.sample('landcover_geographic.tif')
        folders = {}
        for name, parameters in (('plain', {}), ('classes', {'CATEGORICAL': [classes]})):
            folders[name] = self.subfolder('cubic ' + name)
            processing.run('gridexport:exportasciistack', dict(
                parameters, INPUTS=[classes], TEMPLATE=self.template, RESAMPLING=3,
                OUTPUT_FOLDER=folders[name]), feedback=RecordingFeedback())
        read = [qgis_harness.read_bytes(os.path.join(folders[name], 'landcover_geographic.asc'))
                for name in ('plain', 'classes')]
        self.assertNotEqual(read[0], read[1])
        codes = {float(word) for line in read[1].split(b'\r\n')[6:] for word in line.split()}
        self.assertTrue(all(code.is_integer() for code in codes), sorted(codes)[:10])

    def test_a_layer_in_the_stated_source_system_is_taken(self):
        layer = QgsRasterLayer(self.bare, 'bare', 'gdal')
        layer.setCrs(QgsCoordinateReferenceSystem('EPSG:32633'))
        output = self.subfolder('stated')
        results = processing.run('gridexport:exportasciistack', {
            'INPUTS': [layer], 'SOURCE_CRS': 'EPSG:32633', 'TEMPLATE': self.template, 'OUTPUT_FOLDER': output},
            feedback=RecordingFeedback())
        self.assertEqual(results['OUTPUTS'], [os.path.join(output, 'bare.asc')])
        with self.assertRaisesRegex(QgsProcessingException, 'layer "bare" differs from the file'):
            processing.run('gridexport:exportasciistack', {
                'INPUTS': [layer], 'SOURCE_CRS': 'EPSG:32634', 'TEMPLATE': self.template,
                'OUTPUT_FOLDER': self.subfolder('other system')}, feedback=RecordingFeedback())


class LayerNameTest(Folder):
    """Every grid loaded into the project is named after its file."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.source = os.path.join(cls.samples, 'dem_utm.tif')
        cls.packed = make_bands(os.path.join(cls.folder, 'packed.tif'))

    def loaded_names(self, algorithm_id, parameters):
        """The names of the layers that QGIS adds to a project at the end of the run."""
        from processing.gui.Postprocessing import handleAlgorithmResults

        project = QgsProject()
        context = QgsProcessingContext()
        context.setProject(project)
        if 'OUTPUT' in parameters:
            parameters = dict(parameters, OUTPUT=QgsProcessingOutputLayerDefinition(parameters['OUTPUT'], project))
        algorithm = QgsApplication.processingRegistry().createAlgorithmById(algorithm_id)
        results, ok = algorithm.run(parameters, context, RecordingFeedback())
        self.assertTrue(ok)
        self.assertTrue(handleAlgorithmResults(algorithm, context, RecordingFeedback(), False, parameters))
        return sorted(layer.name() for layer in project.mapLayers().values())

    def test_loaded_layers_are_named_after_their_files(self):
        # name, the algorithm, its parameters besides the output's, the output file or folder's name, the names
        cases = [
            ('one grid', ALGORITHM, {'INPUT': self.source}, 'dem.asc', ['dem']),
            ('a name with dots', ALGORITHM, {'INPUT': self.source}, 'dem.v2.asc', ['dem.v2']),
            ('an extension gridexport replaces', ALGORITHM, {'INPUT': self.source}, 'grid.txt', ['grid']),
            ('every band', ALGORITHM, {'INPUT': self.packed, 'ALL_BANDS': True}, 'bands.asc',
             ['bands_b1', 'bands_b2', 'bands_b3']),
            ('a stack', 'gridexport:exportasciistack',
             {'INPUTS': [self.source, os.path.join(self.samples, 'landcover_byte.tif')], 'TEMPLATE': self.source},
             'stack', ['dem_utm', 'landcover_byte']),
        ]
        for name, algorithm, parameters, output, names in cases:
            with self.subTest(name):
                path = os.path.join(self.subfolder(name), output)
                key = 'OUTPUT_FOLDER' if algorithm.endswith('stack') else 'OUTPUT'
                self.assertEqual(self.loaded_names(algorithm, dict(parameters, **{key: path})), names)


def restore_environment(name, value):
    if value is None:
        os.environ.pop(name, None)
    else:
        os.environ[name] = value


FAKE_GRIDEXPORT = """#!/usr/bin/python3
# Stands for gridexport: keeps its arguments, says that it wrote the files FAKE_FILES names in its folder.
import json, os, sys
with open(os.environ['FAKE_ARGUMENTS'], 'w') as kept:
    json.dump(sys.argv[1:], kept)
folder = sys.argv[sys.argv.index('-o') + 1]
print('gridexport-progress 1')
for name in os.environ['FAKE_FILES'].split():
    print('file ' + os.path.join(folder, name))
print('end exported 0 written')
"""


class RecipeTest(Folder):
    """The stack from a recipe: the command line that the algorithm gives gridexport, and what it refuses."""

    ALGORITHM = 'gridexport:exportasciistack'

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.template = os.path.join(cls.samples, 'dem_geographic.tif')
        cls.recipe = os.path.join(cls.folder, 'stack.toml')
        with open(cls.recipe, 'w', encoding='utf-8') as stream:
            stream.write('like = "samples/dem_utm.tif"\n\n[[source]]\npath = "samples/landcover_byte.tif"\n')
        cls.fake = os.path.join(cls.folder, 'fake-gridexport')
        with open(cls.fake, 'w', encoding='utf-8') as stream:
            stream.write(FAKE_GRIDEXPORT)
        os.chmod(cls.fake, 0o755)

    def setUp(self):
        self.arguments = os.path.join(self.folder, 'arguments.json')
        settings = {'GRIDEXPORT': self.fake, 'FAKE_ARGUMENTS': self.arguments,
                    'FAKE_FILES': 'landcover_byte.asc landcover_byte.prj dem.asc'}
        for name, value in settings.items():
            self.addCleanup(restore_environment, name, os.environ.get(name))
            os.environ[name] = value
        if os.path.exists(self.arguments):
            os.remove(self.arguments)

    def given_arguments(self):
        with open(self.arguments, encoding='utf-8') as stream:
            return json.load(stream)

    def test_the_recipe_and_the_settings_that_override_it_reach_gridexport(self):
        # name, the parameters besides RECIPE and OUTPUT_FOLDER, gridexport's arguments between the recipe's and -o
        cases = [
            ('the recipe alone', {}, []),
            ('defaults leave the recipe\'s settings', {'DIALECT': 0, 'RESAMPLING': 0, 'MASK': False,
                                                      'ALL_BANDS': False, 'UNSCALE': False}, []),
            ('every setting', {'DIALECT': 1, 'CULTURE': 'de_DE.UTF-8', 'SOURCE_CRS': 'EPSG:32633',
                               'TEMPLATE': self.template, 'RESAMPLING': 1, 'BAND': 2, 'NODATA': -9999,
                               'UNSCALE': True, 'MASK': True},
             ['--format', 'arcgis', '--culture', 'de_DE.utf8', '--source-crs', 'EPSG:32633', '--like',
              self.template, '-r', 'nearest', '--band', '2', '--nodata', '-9999', '--unscale', '--mask']),
            ('every band', {'ALL_BANDS': True}, ['--all-bands']),
            ('a culture for the recipe\'s ArcGIS header', {'CULTURE': 'de_DE.utf8'}, ['--culture', 'de_DE.utf8']),
        ]
        for name, parameters, overrides in cases:
            with self.subTest(name):
                folder = self.subfolder(name)
                project = QgsProject()
                context = QgsProcessingContext()
                context.setProject(project)
                results = processing.run(self.ALGORITHM, dict(parameters, RECIPE=self.recipe, OUTPUT_FOLDER=folder),
                                         context=context, feedback=RecordingFeedback())
                self.assertEqual(self.given_arguments(),
                                 ['--porcelain', '--recipe', self.recipe] + overrides + ['-o', folder])
                grids = [os.path.join(folder, 'landcover_byte.asc'), os.path.join(folder, 'dem.asc')]
                self.assertEqual(results['OUTPUTS'], grids)
                self.assertEqual(sorted(context.layersToLoadOnCompletion()), sorted(grids))
                self.assertEqual(context.layerToLoadOnCompletionDetails(grids[0]).name, 'landcover_byte')

    def test_a_relative_recipe_reaches_gridexport_as_an_absolute_path(self):
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(self.folder)
        folder = self.subfolder('relative')
        processing.run(self.ALGORITHM, {'RECIPE': 'stack.toml', 'OUTPUT_FOLDER': folder},
                       feedback=RecordingFeedback())
        self.assertEqual(self.given_arguments()[:3], ['--porcelain', '--recipe', self.recipe])

    def test_a_recipe_or_layers_and_a_template(self):
        layer = os.path.join(self.samples, 'dem_utm.tif')
        # name, the parameters besides OUTPUT_FOLDER, the refusal
        cases = [
            ('a recipe and layers', {'RECIPE': self.recipe, 'INPUTS': [layer]}, 'A recipe names its own sources'),
            ('a recipe and class grids', {'RECIPE': self.recipe, 'CATEGORICAL': [layer]},
             'A recipe names its own sources'),
            ('neither', {'TEMPLATE': layer}, 'Give the input raster layers, or a recipe'),
            ('layers without a template', {'INPUTS': [layer]}, 'Give the template layer'),
            ('a culture that is not installed', {'RECIPE': self.recipe, 'CULTURE': 'xx_YY.UTF-8'}, 'CULTURE'),
        ]
        for name, parameters, refusal in cases:
            with self.subTest(name):
                folder = self.subfolder(name)
                with self.assertRaisesRegex(QgsProcessingException, refusal):
                    processing.run(self.ALGORITHM, dict(parameters, OUTPUT_FOLDER=folder),
                                   feedback=RecordingFeedback())
                self.assertFalse(os.path.exists(self.arguments))
                self.assertEqual(os.listdir(folder), [])


class ViewOptionsTest(Folder):
    """What gridexport does for every source reaches QGIS's: the settings of sources that are no files, and a
    no-data value that the cells cannot carry, refused."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.source = os.path.join(cls.samples, 'dem_utm.tif')
        cls.sources = gdal_sources(cls.folder, cls.source)

    def test_sources_that_are_no_files_take_every_setting(self):
        # the parameters besides INPUT and OUTPUT, the same export as gridexport's options
        settings = [
            ({'BAND': 1}, ['-b', '1']),
            ({'NODATA': -1}, ['--nodata', '-1']),
            ({'UNSCALE': True}, ['--unscale']),
            ({'ALL_BANDS': True}, ['--all-bands']),
        ]
        for name, source in self.sources:
            for parameters, options in settings:
                case = '{} {}'.format(name, ' '.join(options))
                with self.subTest(case):
                    ours, reference = self.subfolder(case + ' qgis'), self.subfolder(case + ' gridexport')
                    layer = QgsRasterLayer(source, name, 'gdal')
                    self.assertTrue(layer.isValid(), source)
                    results = self.run_algorithm(
                        dict(parameters, INPUT=layer, OUTPUT=os.path.join(ours, 'dem.asc')), RecordingFeedback())
                    qgis_harness.run_gridexport(options + [source, os.path.join(reference, 'dem.asc')])
                    names = assert_same_folders(self, ours, reference)
                    self.assertEqual(results['OUTPUTS'], [os.path.join(ours, name) for name in names
                                                          if name.endswith('.asc')])

    def test_a_no_data_value_the_cells_cannot_carry_is_refused(self):
        # name, the algorithm, its parameters besides the output's
        cases = [
            ('too large for the cells', ALGORITHM, {'INPUT': self.source, 'NODATA': 1e39}, '1e\\+39'),
            ('lost in six decimals', ALGORITHM, {'INPUT': self.source, 'NODATA': 1e-7}, '1e-07'),
            ('too large in a stack', 'gridexport:exportasciistack',
             {'INPUTS': [self.source], 'TEMPLATE': self.source, 'NODATA': 1e39}, '1e\\+39'),
        ]
        for name, algorithm, parameters, value in cases:
            with self.subTest(name):
                folder = self.subfolder(name)
                output = {'OUTPUT_FOLDER': folder} if algorithm.endswith('stack') else {
                    'OUTPUT': os.path.join(folder, 'dem.asc')}
                with self.assertRaisesRegex(QgsProcessingException, value):
                    processing.run(algorithm, dict(parameters, **output), feedback=RecordingFeedback())
                self.assertEqual(os.listdir(folder), [])


class CheckTest(Folder):
    """Check a folder of ESRI ASCII grids: each grid's line in the log, whether they line up, the count."""

    ALGORITHM = 'gridexport:checkasciistack'

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        samples = qgis_harness.make_samples(os.path.join(cls.folder, 'samples'))
        cls.stack = os.path.join(cls.folder, 'stack')
        qgis_harness.run_gridexport(['--like', os.path.join(samples, 'dem_utm.tif'), '--nodata', '-9999', '-o',
                                     cls.stack, os.path.join(samples, 'dem_utm.tif'),
                                     os.path.join(samples, 'landcover_byte.tif')])
        cls.mixed = os.path.join(cls.folder, 'mixed')
        shutil.copytree(cls.stack, cls.mixed)
        qgis_harness.run_gridexport([os.path.join(samples, 'dem_geographic.tif'),
                                     os.path.join(cls.mixed, 'geo.asc')])

    def check(self, folder):
        feedback = RecordingFeedback()
        return processing.run(self.ALGORITHM, {'FOLDER': folder}, feedback=feedback), feedback

    def test_a_folder_that_lines_up(self):
        results, feedback = self.check(self.stack)
        self.assertEqual(results, {'ONE_GRID': True, 'FILE_COUNT': 2})
        for name in ('dem_utm.asc', 'landcover_byte.asc'):
            self.assertIn('Lines up (200 columns, 150 rows of 30 from 500000, 5580500, no-data -9999): '
                          + os.path.join(self.stack, name), feedback.logged)
        self.assertEqual(feedback.warnings, [])

    def test_a_folder_that_does_not_line_up_is_an_answer(self):
        results, feedback = self.check(self.mixed)
        self.assertEqual(results, {'ONE_GRID': False, 'FILE_COUNT': 3})
        said = [text for text in feedback.logged if text.endswith(os.path.join(self.mixed, 'geo.asc'))]
        self.assertEqual(len(said), 1, feedback.logged)
        self.assertTrue(said[0].startswith('Does not line up ('), said[0])
        self.assertIn('differs from the others in nrows, xllcorner, yllcorner, cellsize', said[0])
        self.assertIn('its .prj states another coordinate system', said[0])
        self.assertTrue([text for text in feedback.warnings if text.startswith('geo.asc: nrows 200 ')],
                        feedback.warnings)

    def test_a_folder_that_cannot_be_checked_is_an_error(self):
        empty = self.subfolder('empty')
        # name, the folder, the error
        cases = [
            ('missing', os.path.join(self.folder, 'missing'), 'No such folder: '),
            ('without grids', empty, 'holds no .asc file'),
        ]
        for name, folder, error in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(QgsProcessingException, error):
                    self.check(folder)

    def test_a_relative_folder_is_checked(self):
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(self.folder)
        results, feedback = self.check('stack')
        self.assertEqual(results, {'ONE_GRID': True, 'FILE_COUNT': 2})

    def test_it_looks_as_the_other_algorithms_do(self):
        registry = QgsApplication.processingRegistry()
        check = registry.createAlgorithmById(self.ALGORITHM)
        export = registry.createAlgorithmById(ALGORITHM)
        for face in ('svgIconPath', 'group', 'groupId', 'helpUrl'):
            self.assertEqual(getattr(check, face)(), getattr(export, face)(), face)
        self.assertEqual(check.displayName(), 'Check a folder of ESRI ASCII grids')
        self.assertTrue(check.shortDescription() and check.shortHelpString())
        self.assertIn('check', check.tags())


if __name__ == '__main__':
    unittest.main()
