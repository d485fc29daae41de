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


def qgis_message(text):
    """The text of gridexport's end line (or of its last words) as the message of a QGIS error."""
    text = text.strip()
    if text.startswith(_PROGRAM_PREFIX):
        text = text[len(_PROGRAM_PREFIX):]
    match = _CANNOT_EXPORT.match(text)
    if match:
        reason, path = match.group('reason'), match.group('path')
        text = reason if path in reason else '{}: {}'.format(reason, path)
    text = _COMMAND_LINE_HINT.sub('', text).strip()
    return text if _LEADING_FILE.match(text) else text[:1].upper() + text[1:]
