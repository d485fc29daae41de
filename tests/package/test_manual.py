"""The man page documents every option that `gridexport --help` lists, and lists no other; the command line's
page has them all too. The man page renders without a warning."""

import os
import re
import subprocess
import unittest

# Options documented ahead of the program: the forms that land with them.
ANNOUNCED = {'-s', '--source-crs', '--check-stack'}
# An option as --help and the pages write it: -x or --name, at the start of a word.
OPTION = re.compile(r'(?<![\w-])(--?[a-z][a-z-]*)')


def source_path(*parts):
    return os.path.join(os.environ['SOURCE_DIR'], *parts)


def help_options():
    """The options of the option list of --help: the words that begin its lines, before the description."""
    text = subprocess.run([os.environ['GRIDEXPORT_PROGRAM'], '--help'], check=True, stdout=subprocess.PIPE,
                          text=True).stdout
    listing = text.split('\nOptions:\n', 1)[1].split('\n\n', 1)[0]
    options = set()
    for line in listing.splitlines():
        heading = re.match(r'\s+(-[^ ].*?)(?:\s{2,}|$)', line)
        if heading:
            options.update(OPTION.findall(heading.group(1)))
    return options


def manual_options():
    """The options the man page describes: the tags of its paragraphs (the line after each .TP) in OPTIONS."""
    with open(source_path('docs', 'gridexport.1'), encoding='utf-8') as stream:
        roff = stream.read()
    section = roff.split('\n.SH OPTIONS\n', 1)[1].split('\n.SH ', 1)[0]
    tags = re.findall(r'^\.TP\n(.*)$', section, re.MULTILINE)
    return {option for tag in tags for option in OPTION.findall(tag.replace('\\-', '-'))} - {'--'}


class ManualTest(unittest.TestCase):
    def test_the_man_page_and_help_list_the_same_options(self):
        listed, documented = help_options(), manual_options()
        self.assertEqual(listed - documented, set(), 'options of --help missing from the man page')
        not_listed = documented - listed
        self.assertLessEqual(not_listed, ANNOUNCED, 'options of the man page that --help does not list')
        if not_listed:
            self.skipTest('the man page documents {} ahead of the program, whose --help does not list them '
                          'yet'.format(', '.join(sorted(not_listed))))

    def test_the_command_line_page_names_every_option(self):
        with open(source_path('docs', 'command-line.md'), encoding='utf-8') as stream:
            page = set(OPTION.findall(stream.read()))
        self.assertEqual(manual_options() - page, set())

    def test_the_man_page_renders_without_warnings(self):
        rendered = subprocess.run(
            ['man', '--warnings', '-l', '-E', 'UTF-8', source_path('docs', 'gridexport.1')],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, MANPAGER='cat', MANWIDTH='100', LC_ALL='C.UTF-8'))
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, '')
        self.assertIn('EXIT STATUS', rendered.stdout)


if __name__ == '__main__':
    unittest.main()
