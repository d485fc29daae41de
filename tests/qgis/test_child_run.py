# SPDX-License-Identifier: GPL-2.0-or-later
"""How the plug-in ends a gridexport run that is cancelled: by closing the child's standard input,
then, for a child that does not stop, by terminate and kill.

The children are small stand-ins that behave as the case needs; each waits for the event it reacts
to (the end of its input), never for a time.
"""

import signal
import sys
import unittest
from unittest import mock

import qgis_harness

sys.path.insert(0, qgis_harness.plugin_source())

from gridexport_processing import child_run  # noqa: E402
from gridexport_processing.progress_lines import End, Form  # noqa: E402

# Each child prints the first line, waits for the end of its input, then does what its case says.
CHILD_START = (
    'import signal, sys, time\n'
    'print("gridexport-progress 1", flush=True)\n'
    'sys.stdin.read()\n'
)
HONOURS_EOF = CHILD_START + 'print("end cancelled 130 cancelled", flush=True)\nsys.exit(130)\n'
IGNORES_EOF = CHILD_START + 'time.sleep(3600)\n'
IGNORES_EOF_AND_TERM = (
    'import signal\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n' + CHILD_START
    + 'time.sleep(3600)\n')
# Far longer than any child here takes to end at its event.
LONG = 600.0


class ChildRunCancelTest(unittest.TestCase):
    def run_cancelled_child(self, script):
        """Runs script, asking for a cancel as soon as its first line has arrived."""
        events = []
        outcome = child_run.run(['/usr/bin/python3', '-c', script], events.append,
                                lambda line: None, lambda: bool(events))
        return outcome, events

    def test_a_cancel_ends_the_child_however_it_behaves(self):
        # name, child, the graces after the cancel and after SIGTERM (a grace of 0 moves on at
        # once, LONG is never reached: the child's end comes first), returncode, killed, the
        # events after the first line
        cases = [
            ('stops at the end of its input', HONOURS_EOF, LONG, LONG, 130, False,
             [End('cancelled', 130, 'cancelled')]),
            ('stops at SIGTERM', IGNORES_EOF, 0.0, LONG, -signal.SIGTERM, False, []),
            ('stops only at SIGKILL', IGNORES_EOF_AND_TERM, 0.0, 0.0, -signal.SIGKILL, True, []),
        ]
        for name, script, cancel_grace, terminate_grace, returncode, killed, later_events in cases:
            with self.subTest(name), \
                    mock.patch.object(child_run, 'CANCEL_GRACE_SECONDS', cancel_grace), \
                    mock.patch.object(child_run, 'TERMINATE_GRACE_SECONDS', terminate_grace):
                outcome, events = self.run_cancelled_child(script)
                self.assertEqual(outcome, child_run.Outcome(returncode, True, killed))
                self.assertEqual(events, [Form('1')] + later_events)

    def test_a_child_that_is_not_cancelled_runs_to_its_end(self):
        script = 'print("gridexport-progress 1")\nprint("end exported 0 done")\n'
        events = []
        outcome = child_run.run(['/usr/bin/python3', '-c', script], events.append,
                                lambda line: None, lambda: False)
        self.assertEqual(outcome, child_run.Outcome(0, False, False))
        self.assertEqual(events, [Form('1'), End('exported', 0, 'done')])


if __name__ == '__main__':
    unittest.main()
