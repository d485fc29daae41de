# SPDX-License-Identifier: GPL-2.0-or-later
r"""Reads gridexport's progress lines (its --porcelain output) into events.

A line is one event: its first word names the kind, the last field of a line with a text or a
path takes the rest of the line. A path that holds a control character comes quoted as git quotes
paths: in double quotes, with C's escapes (\n, \t, \", \\) and octal ones for bytes (\303\274).
Lines of a kind this reader does not know, and lines of a kind it knows whose fields do not fit,
are skipped, so that a later gridexport with more kinds of line never breaks the plug-in.
"""

import re
from collections import namedtuple

FORM = 'gridexport-progress'
FORM_VERSION = '1'

Form = namedtuple('Form', 'version')
Stage = namedtuple('Stage', 'number count id text')
Progress = namedtuple('Progress', 'percent')
WarningReport = namedtuple('WarningReport', 'id text')
File = namedtuple('File', 'path')
End = namedtuple('End', 'status code text')
# A grid of a folder's check: its number, ok | problem | unreadable, its KEY=VALUE fields, its path.
Grid = namedtuple('Grid', 'number status fields path')

_FIELD = re.compile(r'^(?P<key>[a-z][a-z_-]*)=(?P<value>\S*)$')
_ESCAPE = re.compile(r'\\([0-7]{3}|.)', re.DOTALL)
_ESCAPED_BYTES = {'a': 7, 'b': 8, 't': 9, 'n': 10, 'v': 11, 'f': 12, 'r': 13, '"': 34, '\\': 92}


def _path(text):
    """A path as given: one in double quotes is unquoted, its escapes read as the bytes of its name."""
    if len(text) < 2 or not (text.startswith('"') and text.endswith('"')):
        return text
    named = bytearray()
    position = 0
    quoted = text[1:-1]
    for escape in _ESCAPE.finditer(quoted):
        named += quoted[position:escape.start()].encode('utf-8')
        code = escape.group(1)
        if len(code) == 3:
            named.append(int(code, 8) & 0xFF)
        elif code in _ESCAPED_BYTES:
            named.append(_ESCAPED_BYTES[code])
        else:
            named += escape.group(0).encode('utf-8')
        position = escape.end()
    named += quoted[position:].encode('utf-8')
    return named.decode('utf-8', errors='replace')


def _fields(rest, count):
    """The first count - 1 words and the rest of the line as the last field (possibly empty)."""
    parts = rest.split(' ', count - 1)
    if len(parts) < count:
        parts.append('')
    return parts if len(parts) == count and all(parts[:-1]) else None


def _stage(rest):
    fields = _fields(rest, 4)
    if fields is None or not (fields[0].isdigit() and fields[1].isdigit()):
        return None
    return Stage(int(fields[0]), int(fields[1]), fields[2], fields[3])


def _progress(rest):
    try:
        percent = float(rest)
    except ValueError:
        return None
    return Progress(min(max(percent, 0.0), 100.0)) if percent == percent else None


def _warning(rest):
    fields = _fields(rest, 2)
    return WarningReport(*fields) if fields else None


def _file(rest):
    return File(_path(rest)) if rest else None


def _end(rest):
    fields = _fields(rest, 3)
    if fields is None:
        return None
    try:
        return End(fields[0], int(fields[1]), fields[2])
    except ValueError:
        return None


def _grid(rest):
    """The fields are the words of the form KEY=VALUE before the path; the plug-in names the folder by its
    absolute path, so that the path never begins like a field."""
    words = rest.split(' ')
    if len(words) < 3 or not words[0].isdigit() or not words[1]:
        return None
    fields = {}
    position = 2
    while position < len(words) - 1:
        field = _FIELD.match(words[position])
        if field is None:
            break
        fields[field.group('key')] = field.group('value')
        position += 1
    path = ' '.join(words[position:])
    return Grid(int(words[0]), words[1], fields, _path(path)) if path else None


_READERS = {
    FORM: lambda rest: Form(rest),
    'stage': _stage,
    'progress': _progress,
    'warning': _warning,
    'file': _file,
    'end': _end,
    'grid': _grid,
}


def parse_line(line):
    """The event of one line (with or without its line end), or None for a line to skip."""
    line = line.rstrip('\n')
    kind, _, rest = line.partition(' ')
    reader = _READERS.get(kind)
    return reader(rest) if reader else None
