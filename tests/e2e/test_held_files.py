"""Files of the update held open by another program while the updater runs, as a program
using them or a virus scanner would: one row per case, each with the outcome the run must
have. Held with "share read" the holder lets others read only; with "share all" it lets
them read, write, rename and delete.

A holder of a named file takes it before the run starts and lets go once the run has retried
for it (or, where the run need not wait for it, once the run has ended), so no row depends on
how fast either program runs. The copy beside the launcher exists only while the updater makes
it, so a scanner watching the launcher's folder holds it, as one would on Windows. The copy is
written sharing reading and writing, so a scanner that shares writing gets hold of it while it
is written; one that shares only reading cannot open it then. Whether the scanner gets to it
before the run is done with it is a race: those rows hold whoever wins.
"""

import re
import unittest
from dataclasses import dataclass

from harness import WINE, UpdaterTestCase

READ = "read"
ALL = "read,write,delete"
SCANNER_HOLD_MS = 2500
EARLIER_LOG = "an earlier run's lines\n"
RETRY = ", going for attempt "


@dataclass(frozen=True)
class Row:
    held: str  # "new version", "backup", "copy" or "log"
    share: str
    # The Windows errors the run may retry with, and the phases ("backup", "install",
    # "cleanup") where it may; whether it must retry at least once.
    codes: frozenset = frozenset()
    phases: frozenset = frozenset()
    must_retry: bool = True
    # The run writes its log; else the log file keeps an earlier run's lines.
    logs: bool = True

    @property
    def waits(self):
        """Whether the run must retry for the holder at least once."""
        return self.must_retry and bool(self.codes)


TABLE = [
    # The install's move needs delete access the holder does not share: the new version is
    # waited for before the old one is moved aside.
    Row("new version", READ, frozenset({32}), frozenset({"wait"})),
    Row("new version", ALL),
    # An earlier backup is deleted before the launcher gets its second name there: a holder
    # that does not share deletion is waited for; one that does is not, but under Wine the
    # name stays until the holder lets go (delete pending), and the link waits for that.
    Row("backup", READ, frozenset({32}), frozenset({"backup"})),
    Row("backup", ALL, frozenset({5, 183}), frozenset({"backup"}), must_retry=False),
    # The scanner cannot open the copy while it is written, but once it is: the copy's flush
    # then waits for it with the old version in place, and the scanner holds the backup,
    # which then waits to be deleted; or the run is done with the copy before the scanner
    # looks.
    Row("copy", READ, frozenset({32, 5}), frozenset({"wait", "install", "cleanup"}), must_retry=False),
    # Caught while it is written: the flush shares everything, so it waits for no one.
    Row("copy", ALL, frozenset({32, 5}), frozenset({"wait", "install", "cleanup"}), must_retry=False),
    # The log is written sharing reading and writing: without a log the update goes on.
    Row("log", READ, logs=False),
    Row("log", ALL),
]

PHASES = {"Backing up previous version of the launcher...": "backup",
          "Installing new version of the launcher...": "install"}


def is_wait(text):
    return text.startswith("Waiting for ") and text.endswith(" before moving the previous version aside...")


def phases_of_retries(log):
    """The phase of each retry line of a log."""
    phase, phases = None, []
    for _, text in log:
        if text.startswith("Removing backup file "):
            phase = "cleanup"
        elif is_wait(text):
            phase = "wait"
        else:
            phase = PHASES.get(text, phase)
        if RETRY in text:
            phases.append(phase)
    return phases


class HeldFiles(UpdaterTestCase):
    def check(self, row):
        self.log_file.parent.mkdir(parents=True, exist_ok=True)
        self.log_file.write_text(EARLIER_LOG)
        if row.held == "copy":
            # Large enough for the scanner to see the copy while it is written.
            self.new_bytes += bytes(64 << 20)
            self.download_to_another_volume()
            self.watch_folders([self.games], SCANNER_HOLD_MS, share=row.share)
            run = self.update("--a", trace=False)
        else:
            if row.held == "backup":
                self.backup.write_bytes(b"an earlier run's backup")
            held = {"new version": self.new, "backup": self.backup, "log": self.log_file}[row.held]
            holder = self.hold_file(held, share=row.share)
            run = self.update_releasing(holder, lambda log: any(RETRY in text for _, text in log), "--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        # A name deleted while a holder shares deletion goes only when the holder lets go, under
        # Wine as on Windows before its POSIX delete semantics.
        self.wait_for(lambda: sorted(p.name for p in self.games.iterdir()) == [self.current.name],
                      "the names deleted while held to go")
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(sorted(p.name for p in self.games.iterdir()), [self.current.name], "no backup, no copy left")
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])
        if not row.logs:
            self.assertEqual(self.log_file.read_text(), EARLIER_LOG)
            return
        log = self.log()
        retries = [text for _, text in log if RETRY in text]
        self.assertTrue(retries or not row.waits, "the run waited for the holder")
        self.assertEqual({int(text.split(",")[0]) for text in retries} - row.codes, set(), retries)
        self.assertEqual(set(phases_of_retries(log)) - row.phases, set(), retries)
        # But for its waits and retries the run is an update whose every step succeeded.
        self.assert_log(self.success_log(), [line for line in log if line[1] not in retries and not is_wait(line[1])])


def add_rows():
    for row in TABLE:
        name = f"test_{row.held}_held_sharing_{'all' if row.share == ALL else 'read'}".replace(" ", "_")
        test = lambda self, row=row: self.check(row)  # noqa: E731
        setattr(HeldFiles, name, test)


add_rows()


if __name__ == "__main__":
    unittest.main()
