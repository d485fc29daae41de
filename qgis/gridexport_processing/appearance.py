# SPDX-License-Identifier: GPL-2.0-or-later
"""How the provider and its algorithms look in the Processing Toolbox: the icon, the group, the help."""

import os

from qgis.PyQt.QtGui import QIcon

from .documentation import help_url

ICON_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'icon.svg')
GROUP = 'ESRI ASCII grid'
GROUP_ID = 'asciigrid'
HELP_PAGE = 'qgis.md'


class Appearance:
    """The parts of an algorithm's face that the gridexport algorithms share."""

    def icon(self):
        return QIcon(ICON_PATH)

    def svgIconPath(self):  # noqa: N802
        return ICON_PATH

    def group(self):
        return GROUP

    def groupId(self):  # noqa: N802
        return GROUP_ID

    def helpUrl(self):  # noqa: N802
        return help_url(HELP_PAGE)
