# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs gridexport in its progress mode, reading its lines while watching for a cancel.

The child's standard input is a pipe held open for the whole run: closing it is how a cancel
reaches gridexport, which then stops, removes what it wrote and reports the cancel. Terminate and
kill are only for a child that does not end after that. The child is started from an argument
list, never through a shell.
"""

import queue
import subprocess
import threading
import time
from collections import namedtuple

from .progress_lines import parse_line

# How often the cancel flag is looked at while the child is quiet.
POLL_SECONDS = 0.1
# How long a cancelled child may take to clean up before it is terminated (which gridexport also
# takes as a cancel), and how long after that before it is killed.
CANCEL_GRACE_SECONDS = 10.0
TERMINATE_GRACE_SECONDS = 5.0

# killed: the child did not end after the cancel and SIGTERM, so it could not remove its files.
Outcome = namedtuple('Outcome', 'returncode cancel_requested killed')

_STDOUT = 'stdout'
_STDERR = 'stderr'


def _pump(stream, name, lines):
    """Hands each line of a stream to the reading thread; None marks the stream's end."""
    try:
        for line in stream:
            lines.put((name, line))
    finally:
        lines.put((name, None))


class _Child:
    def __init__(self, command):
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            encoding='utf-8', errors='replace', bufsize=1)
        self.lines = queue.Queue()
        self.terminated = False
        self.killed = False
        self.pumps = [
            threading.Thread(target=_pump, args=(stream, name, self.lines), daemon=True)
            for stream, name in ((self.process.stdout, _STDOUT), (self.process.stderr, _STDERR))
        ]
        for pump in self.pumps:
            pump.start()

    def cancel(self):
        """Closes the child's standard input: its cancel, and after its end a mere close."""
        if not self.process.stdin.closed:
            try:
                self.process.stdin.close()
            except OSError:
                pass  # the child has already gone: nothing left to tell it

    def escalate(self, since_cancel):
        """Terminates, then kills, a child that has not ended so long after the cancel."""
        if self.process.poll() is not None:
            return
        if since_cancel > CANCEL_GRACE_SECONDS + TERMINATE_GRACE_SECONDS:
            self.process.kill()
            self.killed = True
        elif since_cancel > CANCEL_GRACE_SECONDS and not self.terminated:
            self.process.terminate()
            self.terminated = True

    def finish(self):
        """Waits for the child's end; a child that is still running after its streams closed is
        cancelled and, if it must be, terminated and killed."""
        cancelled_at = None
        while True:
            try:
                self.process.wait(timeout=POLL_SECONDS)
                self.cancel()
                break
            except subprocess.TimeoutExpired:
                if cancelled_at is None:
                    self.cancel()
                    cancelled_at = time.monotonic()
                self.escalate(time.monotonic() - cancelled_at)
        for pump in self.pumps:
            pump.join()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


def run(command, on_event, on_message, is_cancelled):
    """Runs command to its end and returns its Outcome.

    on_event gets each progress line's event, on_message each line of the child's standard error
    (its text for a person), both in the calling thread. is_cancelled is asked after each line and
    at least every POLL_SECONDS; once it says yes, the child is told to cancel and the run goes on
    to the child's own last line.
    """
    child = _Child(command)
    cancelled_at = None
    open_streams = {_STDOUT, _STDERR}
    try:
        while open_streams:
            if cancelled_at is None and is_cancelled():
                cancelled_at = time.monotonic()
                child.cancel()
            if cancelled_at is not None:
                child.escalate(time.monotonic() - cancelled_at)
            try:
                name, line = child.lines.get(timeout=POLL_SECONDS)
            except queue.Empty:
                continue
            if line is None:
                open_streams.discard(name)
            elif name == _STDERR:
                on_message(line.rstrip('\n'))
            else:
                event = parse_line(line)
                if event is not None:
                    on_event(event)
    finally:
        returncode = child.finish()
    return Outcome(returncode, cancelled_at is not None, child.killed)
