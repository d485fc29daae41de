# SPDX-License-Identifier: GPL-2.0-or-later
"""A gridexport run shown through QGIS's feedback: stages, progress, warnings, its messages,
its outcome."""

import shlex

from qgis.core import QgsProcessingException, QgsProcessingFeedback

from . import child_run
from .grid_words import grid_words
from .messages import qgis_message
from .progress_lines import FORM_VERSION, End, File, Form, Grid, Progress, Stage, WarningReport


# What a cancel says when gridexport's last line gives no text.
CANCELLED = 'cancelled; no output file was kept'


class _Report:
    def __init__(self, feedback):
        self.feedback = feedback
        self.files = []
        self.grids = []
        self.end = None
        self.messages = []

    def on_event(self, event):
        if isinstance(event, Stage):
            # The progress text also reaches the log, in the dialog and in qgis_process alike.
            self.feedback.setProgressText(event.text)
        elif isinstance(event, Progress):
            self.feedback.setProgress(event.percent)
        elif isinstance(event, WarningReport):
            self.feedback.pushWarning(qgis_message(event.text))
        elif isinstance(event, File):
            self.files.append(event.path)
        elif isinstance(event, Grid):
            self.grids.append(event)
            self.feedback.pushInfo(grid_words(event))
        elif isinstance(event, End):
            self.end = event
        elif isinstance(event, Form) and event.version != FORM_VERSION:
            self.feedback.pushWarning(
                'gridexport writes progress form {}; this plug-in was written for form {}'.format(
                    event.version, FORM_VERSION))

    def on_message(self, line):
        # gridexport's text for a person says again what its progress lines say: it is kept only for a run
        # that ends without its last line, so that each message reaches the log once.
        self.messages.append(line)

    def files_or_raise(self, outcome):
        self._raise_if_killed(outcome)
        if self._ended(outcome, 'exported', 0):
            return self.files
        self._raise_failure(outcome)

    def one_grid_or_raise(self, outcome):
        """A folder's check: whether its grids line up. Grids that do not are an answer, not a failure; a
        check that reached no grid (no folder, no grid in it, a cancel) is a failure."""
        self._raise_if_killed(outcome)
        if self._ended(outcome, 'checked', 0):
            return True
        if self.grids and self._ended(outcome, 'failed', 1):
            return False
        self._raise_failure(outcome)

    def _ended(self, outcome, status, code):
        return self.end is not None and (self.end.status, self.end.code, outcome.returncode) == (
            status, code, code)

    @staticmethod
    def _raise_if_killed(outcome):
        if outcome.killed:
            raise QgsProcessingException(
                'gridexport did not stop within {:.0f} s of the cancel and was killed: what it '
                'was writing may be left in the output folder'.format(
                    child_run.CANCEL_GRACE_SECONDS + child_run.TERMINATE_GRACE_SECONDS))

    def _raise_failure(self, outcome):
        end = self.end
        if end is not None and end.status == 'cancelled':
            # gridexport's own words say that it was cancelled and what was kept.
            raise QgsProcessingException(qgis_message(end.text or CANCELLED))
        if end is not None and end.text:
            # A stack keeps the files of the sources that were written.
            kept = ' (kept: {})'.format(', '.join(self.files)) if self.files else ''
            raise QgsProcessingException(qgis_message(end.text) + kept)
        # No outcome line: the program crashed, or it is too old for the progress mode.
        said = ' '.join(qgis_message(line) for line in self.messages[-5:] if line.strip())
        raise QgsProcessingException('gridexport failed (exit status {}){}'.format(
            outcome.returncode, ': ' + said if said else ''))


def _run(command, feedback):
    """Runs command, its lines reaching feedback; returns its report and its outcome."""
    if feedback is None:
        # Algorithms may be run without a feedback object (QgsProcessingAlgorithm.run allows it).
        feedback = QgsProcessingFeedback()
    feedback.pushCommandInfo(' '.join(shlex.quote(argument) for argument in command))
    report = _Report(feedback)
    try:
        outcome = child_run.run(command, report.on_event, report.on_message, feedback.isCanceled)
    except OSError as error:
        raise QgsProcessingException('gridexport could not be started: {}'.format(error))
    return report, outcome


def run_gridexport(command, feedback):
    """Runs command and returns the files gridexport kept.

    A failure or a cancel raises QgsProcessingException with gridexport's message.
    """
    report, outcome = _run(command, feedback)
    return report.files_or_raise(outcome)


def check_grids(command, feedback):
    """Runs a folder's check (--check-stack) and returns whether its grids line up and the grids' lines.

    Each grid's line reaches the log, and the ways in which grids differ its warnings; a check that could
    not be made raises QgsProcessingException.
    """
    report, outcome = _run(command, feedback)
    return report.one_grid_or_raise(outcome), report.grids
