"""The cultures offered for the ArcGIS header: those installed on the system, as `locale -a` lists them."""

import functools
import subprocess

# No commas: QGIS reads a text with commas as a list of choices.
FROM_ENVIRONMENT = 'From the environment'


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


def culture_argument(choice):
    """The culture to name to gridexport, or None for the environment's."""
    return None if not choice or choice == FROM_ENVIRONMENT else choice
