# SPDX-License-Identifier: GPL-2.0-or-later
"""The cultures offered for the ArcGIS header: those installed on the system, as `locale -a` lists them, each
also taken in its other spellings (de_DE.UTF-8, as LANG and gridexport's help write it, for de_DE.utf8)."""

import functools
import re
import subprocess

# No commas: QGIS reads a text with commas as a list of choices.
FROM_ENVIRONMENT = 'From the environment'

# language[_territory][.codeset][@modifier], as the C library names a locale.
_NAME = re.compile(r'^(?P<place>[^.@]*)(?:\.(?P<codeset>[^@]*))?(?P<modifier>@.*)?$')


@functools.lru_cache(maxsize=1)
def installed_cultures():
    """The names `locale -a` lists, sorted; none when it cannot be run."""
    try:
        listed = subprocess.run(['locale', '-a'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                encoding='utf-8', errors='replace', check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return ()
    return tuple(sorted({name.strip() for name in listed.splitlines() if name.strip()}))


def culture_options():
    """The choices of the CULTURE parameter: the environment's culture first, then each installed one."""
    return [FROM_ENVIRONMENT] + list(installed_cultures())


def _spelling_key(name):
    """A name with its codeset as the C library compares codesets: letters and digits, in lower case, so that
    UTF-8, utf8 and UTF8 are one."""
    match = _NAME.match(name)
    codeset = re.sub(r'[^0-9a-z]', '', (match.group('codeset') or '').lower())
    return match.group('place'), codeset, match.group('modifier') or ''


def listed_culture(choice):
    """The choice as the list of choices spells it: itself when listed, the installed culture it names in
    another spelling, or None for a name that is no installed culture (or no choice)."""
    if not isinstance(choice, str) or not choice:
        return None
    options = culture_options()
    if choice in options:
        return choice
    key = _spelling_key(choice)
    return next((option for option in options[1:] if _spelling_key(option) == key), None)


def culture_argument(choice):
    """The culture to name to gridexport, in the listed spelling, or None for the environment's."""
    if not choice or choice == FROM_ENVIRONMENT:
        return None
    return listed_culture(choice) or choice
