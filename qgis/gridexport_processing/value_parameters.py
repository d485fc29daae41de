# SPDX-License-Identifier: GPL-2.0-or-later
"""The parameters of the band read and its values, which both exports take, and the settings they give."""

from qgis.core import QgsProcessingParameterBoolean, QgsProcessingParameterNumber

from .command import Values

BAND = 'BAND'
ALL_BANDS = 'ALL_BANDS'
NODATA = 'NODATA'
UNSCALE = 'UNSCALE'


def add_value_parameters(algorithm):
    algorithm.addParameter(QgsProcessingParameterNumber(
        BAND, 'Band (empty: band 1 of a raster of several, with a warning)',
        type=QgsProcessingParameterNumber.Integer, optional=True, minValue=1))
    algorithm.addParameter(QgsProcessingParameterBoolean(
        ALL_BANDS, 'Every band as a grid of its own (_b1, _b2, ...)', defaultValue=False))
    algorithm.addParameter(QgsProcessingParameterNumber(
        NODATA, 'No-data value of every output (empty: each source\'s own)',
        type=QgsProcessingParameterNumber.Double, optional=True))
    algorithm.addParameter(QgsProcessingParameterBoolean(
        UNSCALE, 'Unpack packed values (value times scale plus offset)', defaultValue=False))


def _is_set(parameters, name):
    return parameters.get(name) not in (None, '')


def value_settings(algorithm, parameters, context):
    """The Values of the parameters; an empty band or no-data value leaves gridexport's default."""
    return Values(
        band=algorithm.parameterAsInt(parameters, BAND, context) if _is_set(parameters, BAND) else None,
        all_bands=algorithm.parameterAsBool(parameters, ALL_BANDS, context),
        nodata=algorithm.parameterAsDouble(parameters, NODATA, context) if _is_set(parameters, NODATA) else None,
        unscale=algorithm.parameterAsBool(parameters, UNSCALE, context))
