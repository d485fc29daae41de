# SPDX-License-Identifier: GPL-2.0-or-later
"""What gridexport can read of a QGIS layer: the source of a raster layer that GDAL opens (a file, a
subdataset such as NETCDF:"f.nc":var, a GeoPackage table GPKG:f.gpkg:table, /vsizip/...), and the
coordinate system QGIS gives the layer where it is not the file's own."""

from qgis.core import QgsCoordinateReferenceSystem, QgsProcessingException


def raster_source(layer):
    """The layer's GDAL source; QgsProcessingException for a layer that GDAL does not read."""
    if layer is None:
        raise QgsProcessingException('No raster layer was given')
    if layer.providerType() != 'gdal':
        raise QgsProcessingException(
            'Layer "{}" is read by the {} data provider, not by GDAL: save it as a GeoTIFF '
            '(Export > Save As...) and export that file: {}'.format(
                layer.name(), layer.providerType(), layer.source()))
    return layer.source()


def crs_argument(crs):
    """A system as gridexport reads it: an authority code PROJ knows, else its WKT."""
    if not crs.isValid():
        return None
    authority = crs.authid().partition(':')[0]
    if authority in ('EPSG', 'ESRI', 'OGC', 'IGNF'):
        return crs.authid()
    return crs.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED)


def stated_crs(layer):
    """The layer's system as QGIS has it, where it differs from its file's own (a file without one, or
    one the user overrode), for gridexport to take instead; None where they agree."""
    crs = layer.crs()
    if not crs.isValid() or crs == layer.dataProvider().crs():
        return None
    return crs_argument(crs)


def refuse_stated_crs(layers, source_crs=None):
    """Refuses layers that QGIS places in another system than their files' own, but for the system stated
    for them (source_crs, as crs_argument gives it).

    A stack takes each file's own system, or the one stated for all its sources; stating a layer's for all
    of them could place the template, or a source whose file has the right system, wrongly.
    """
    stated = [layer for layer in layers if stated_crs(layer) not in (None, source_crs)]
    if stated:
        raise QgsProcessingException(
            'The coordinate system in QGIS of {} differs from the file\'s own, which a stack takes: '
            'save the layer as a GeoTIFF with its system (Export > Save As...) and take that file, or '
            'give the system as the source CRS of a stack whose sources are all in it: '
            '{}'.format(', '.join('layer "{}"'.format(layer.name()) for layer in stated),
                        stated[0].source()))
