# SPDX-License-Identifier: GPL-2.0-or-later
"""gridexport's outcome text as QGIS words its own errors: the reason, then the path, in one sentence
that begins with a capital, without the program's name or hints at its options."""

import re

_PROGRAM_PREFIX = 'gridexport: '
# "cannot export SOURCE: REASON": the reason of a source's refusal, which names the path itself.
_CANNOT_EXPORT = re.compile(r'^cannot export (?P<path>.+?): (?P<reason>.+)$')
# A text that begins with the file it speaks of ("geo.asc: nrows 200 ...", "samples/a.tif: ..."), whose name
# keeps its case.
_LEADING_FILE = re.compile(r'^[^\s:]*[./][^\s:]*:')
# A hint in parentheses that speaks of the command line ("(use arcview or arcgis)", "Try 'gridexport --help'.").
_COMMAND_LINE_HINT = re.compile(r"\s*(\((?:[^()]*[\s'])?-{1,2}[a-z][^()]*\)|Try 'gridexport --help'\.?)")
# The options that gridexport's texts name outside such hints, as the algorithms' parameters are called.
_PARAMETER_WORDS = {
    '-b': '"Band"', '--band': '"Band"', '--all-bands': '"Every band"', '--nodata': '"No-data value"',
    '--unscale': '"Unpack packed values"', '--mask': '"Mask"', '--categorical': '"Class grids"',
    '-s': '"Source CRS"', '--source-crs': '"Source CRS"', '-t': '"Target CRS"', '--target': '"Target CRS"',
}
_OPTION = re.compile(r'(?<![\w-])(-{1,2}[a-z][a-z-]*)(?![\w-])')


def _parameter_words(text):
    return _OPTION.sub(lambda option: _PARAMETER_WORDS.get(option.group(1), option.group(1)), text)


def qgis_message(text):
    """The text of gridexport's end line (or of its last words) as the message of a QGIS error."""
    text = text.strip()
    if text.startswith(_PROGRAM_PREFIX):
        text = text[len(_PROGRAM_PREFIX):]
    match = _CANNOT_EXPORT.match(text)
    if match:
        reason, path = match.group('reason'), match.group('path')
        text = reason if path in reason else '{}: {}'.format(reason, path)
    text = _parameter_words(_COMMAND_LINE_HINT.sub('', text).strip())
    return text if _LEADING_FILE.match(text) else text[:1].upper() + text[1:]
