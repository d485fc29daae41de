"""The algorithms inside a PyQGIS session: a cancel from QGIS's feedback, the progress it gets, the
layers it refuses, the grid it hands back to QGIS, the stack export.

Run with the names of the test classes to run (CancelTest, ProgressTest, LayerTest, MessageTest,
CultureTest, SourceCrsTest, OutputTest, SettingTest, StackTest), or none for all.
"""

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
                self.assertIn('Cancelled', str(raised.exception))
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
        self.assertIn('Cancelled', str(raised.exception))
        self.assertLess(max(feedback.percents), 100.0)
        self.assertEqual(os.listdir(output), [])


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

    def gdal_sources(self):
        """name, the layer's GDAL source: a file in an archive, a GeoPackage table, a NetCDF variable."""
        zipped = os.path.join(self.folder, 'zipped.zip')
        with zipfile.ZipFile(zipped, 'w') as archive:
            archive.write(self.source, 'dem_utm.tif')
        package = os.path.join(self.folder, 'tables.gpkg')
        gdal.Translate(package, self.source, format='GPKG', creationOptions=['RASTER_TABLE=dem'])
        netcdf = os.path.join(self.folder, 'variables.nc')
        gdal.Translate(netcdf, self.source, format='netCDF')
        return [
            ('zip', '/vsizip/' + zipped + '/dem_utm.tif'),
            ('geopackage', 'GPKG:' + package + ':dem'),
            ('netcdf', 'NETCDF:"' + netcdf + '":Band1'),
        ]

    def test_gdal_layers_that_are_no_files_are_exported(self):
        for name, source in self.gdal_sources():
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

    def test_a_culture_counts_for_the_arcgis_header_only(self):
        # name, DIALECT, CULTURE, the header's cell size line, or None for a refusal by QGIS's check
        cases = [
            ('arcgis with a comma culture', 1, 'de_DE.utf8', b'cellsize      30\r\n'),
            ('arcgis from the environment', 1, 'From the environment', b'cellsize      30\r\n'),
            ('arcview ignores a culture that is not installed', 0, 'xx_YY.utf8',
             b'cellsize      30.000000\r\n'),
            ('arcgis refuses a culture that is not installed', 1, 'xx_YY.utf8', None),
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
                   for name in ('landcover_byte.tif', 'dem_geographic.tif', 'rgb_image.tif')]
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
                self.assertEqual(len(names), 2 * len(sources))
                self.assertEqual(sorted(os.listdir(ours)), names)
                grids = [os.path.join(ours, name) for name in names if name.endswith('.asc')]
                self.assertEqual(sorted(results['OUTPUTS']), grids)
                self.assertEqual(sorted(context.layersToLoadOnCompletion()), grids)
                for file_name in names:
                    self.assertEqual(qgis_harness.read_bytes(os.path.join(ours, file_name)),
                                     qgis_harness.read_bytes(os.path.join(reference, file_name)),
                                     file_name)

    def test_a_refused_source_is_a_warning_and_the_run_an_error_naming_the_files_kept(self):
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
        self.assertIn('1 of 2 sources written', str(raised.exception))
        self.assertIn('kept: ' + os.path.join(output, 'landcover_byte.asc'), str(raised.exception))
        # gridexport's reason for the refusal reaches the log as a warning that names the source.
        self.assertTrue([text for text in feedback.warnings if refused in text])
        self.assertEqual(sorted(os.listdir(output)), ['landcover_byte.asc', 'landcover_byte.prj'])


if __name__ == '__main__':
    unittest.main()
