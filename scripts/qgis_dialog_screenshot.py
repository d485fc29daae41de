# SPDX-License-Identifier: GPL-2.0-or-later
"""Shows the dialog of "Export raster to ESRI ASCII grid" in a QGIS session and saves a picture.

Usage (under an X server, see scripts/qgis-dialog-screenshot):
    qgis_dialog_screenshot.py PLUGIN_SOURCE SAMPLE PNG
"""

import sys


def main(plugin_source, sample, png):
    sys.path[:0] = [plugin_source, '/usr/share/qgis/python/plugins']
    from qgis.core import QgsApplication, QgsProject, QgsRasterLayer

    QgsApplication.setPrefixPath('/usr', True)
    application = QgsApplication([], True)
    application.initQgis()
    from processing.core.Processing import Processing
    from processing.gui.AlgorithmDialog import AlgorithmDialog

    Processing.initialize()
    from gridexport_processing.provider import GridExportProvider

    provider = GridExportProvider()
    QgsApplication.processingRegistry().addProvider(provider)
    layer = QgsRasterLayer(sample, 'dem_utm', 'gdal')
    QgsProject.instance().addMapLayer(layer)

    registry = QgsApplication.processingRegistry()
    algorithm = registry.createAlgorithmById('gridexport:exportasciigrid')
    dialog = AlgorithmDialog(algorithm, parent=None)
    dialog.setParameters({'INPUT': layer, 'DIALECT': 1, 'CULTURE': 'de_DE.UTF-8',
                          'OUTPUT': '/home/gis/dem_utm.asc'})
    dialog.resize(960, 620)
    dialog.show()
    for _ in range(20):
        application.processEvents()
    if not dialog.grab().save(png):
        raise SystemExit('could not write ' + png)
    dialog.close()
    QgsApplication.processingRegistry().removeProvider(provider)


if __name__ == '__main__':
    main(*sys.argv[1:])
