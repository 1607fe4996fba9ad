"""Every volume a player installs a game to: exFAT and FAT drives (through FUSE, on image
files of the test's own), a nearly full one, a long launcher name, other programs' locks and
leftovers that will not go, a launcher folder that takes no new file. One row per case, each
with the outcome the run must have.

On an exFAT or FAT volume the folders have ASCII names: fusefat refuses others.
"""

import errno
import json
import os
import re
import shutil
import subprocess
import unittest
from dataclasses import dataclass
from pathlib import Path

from harness import UPDATER, WINE, UpdaterTestCase
from volumes import MIB, Volume

# A launcher of 6 MiB and a new version of 6 MiB side by side, 2 MiB free: room for neither a
# copy nor a second version.
LAUNCHER_MIB = 6
FREE_MIB = 2
VOLUME_MIB = 24
NOBODY = ("nobody", "nogroup")


@dataclass(frozen=True)
class Row:
    name: str
    volume: str = ""  # "exFAT" or "FAT" for the launcher's folder; else the scratch folder's own
    download: str = "same"  # "same" volume as the launcher, or "other"
    full: bool = False  # the volume left with FREE_MIB free
    name_bytes: int = 0  # the launcher's name this long, where not 0
    new_version: str = "program"  # "program", "broken" (no program) or "missing"
    # What else is there: "flock" (another program's flock -s on the new version), "held
    # leftover" (an ended run's copy that cannot be deleted), "leftover" (one that can),
    # "read-only folder" (the run, as a user, may create no file beside the launcher).
    plant: str = ""
    # "success"; "refused" (the launcher stays, the new version is not taken); "error 5" (the
    # launcher stays, and the user is told the error code).
    outcome: str = "success"
    wine: bool = False  # also under Wine


TABLE = [
    # No hard links on exFAT, and no room for a copy of either version: on one volume the new
    # version is renamed in as it is, after the launcher has been renamed aside.
    Row("exfat_nearly_full_side_by_side", "exFAT", full=True, wine=True),
    # FAT keeps no permission bits (fusefat answers fchmod with ENOSYS): a copy onto it goes
    # on without them, from the same volume or from another.
    Row("fat_side_by_side", "FAT"),
    Row("fat_download_on_another_volume", "FAT", download="other"),
    Row("fat_nearly_full_side_by_side", "FAT", full=True),
    # A name of the run's own beside the launcher must fit where "<installed>.backup" does.
    Row("launcher_name_of_245_bytes", name_bytes=245),
    # No Windows share mode stands behind a flock: it neither delays nor stops the update.
    Row("foreign_flock_on_the_new_version", "exFAT", plant="flock"),
    Row("foreign_flock_on_the_new_version_here", plant="flock"),
    # A leftover that stays costs no retries: one Warning, and the update goes on.
    Row("undeletable_leftover_copy", plant="held leftover"),
    # Leftovers go before any check of the download can end the run.
    Row("stray_leftover_beside_a_broken_download", new_version="broken", plant="leftover", outcome="refused"),
    Row("stray_leftover_beside_a_missing_download", new_version="missing", plant="leftover", outcome="refused"),
    # Nothing has moved when the folder refuses a file: the user is told its error code.
    Row("read_only_launcher_folder", plant="read-only folder", outcome="error 5"),
]


def padded(data):
    return data + bytes(LAUNCHER_MIB * MIB - len(data))


def executable(path):
    """Makes path executable where the file system keeps the bits: fusefat makes every file
    so and answers chmod with ENOSYS."""
    try:
        path.chmod(0o755)
    except OSError as e:
        if e.errno != errno.ENOSYS:
            raise


def ended_process_id():
    """The id of a process that has ended, which no live updater has."""
    process = subprocess.Popen(["true"])
    process.wait()
    return process.pid


class Volumes(UpdaterTestCase):
    user = None  # the user the updater runs as, where not this one

    def command(self, program, args):
        base = super().command(program, args)
        if self.user and program == UPDATER:
            user, group = self.user
            return ["setpriv", f"--reuid={user}", f"--regid={group}", "--clear-groups", "--"] + base
        return base

    # --- where the launcher and the new version are --------------------------------------

    def place(self, row):
        """Moves the launcher (and, on the same volume, the new version) where the row says,
        and gives them the row's sizes."""
        if row.volume:
            volume = Volume(row.volume, VOLUME_MIB, self.scratch)
            self.addCleanup(volume.unmount)
            # Processes that still have a file open there let go first.
            self.addCleanup(self.stop_holders)
            self.games = volume.root / ("g x" if WINE else "Brick fall")
            self.games.mkdir()
            if row.download == "same":
                self.new.unlink()
                self.new = volume.root / "d" / ("n w.exe" if WINE else "launcher new.exe")
                self.new.parent.mkdir()
            self.old_bytes = padded(self.old_bytes)
            self.new_bytes = padded(self.new_bytes)
            self.current.unlink()
            self.current = self.games / self.current.name
        if row.name_bytes:
            self.current.unlink()
            self.current = self.games / ("l" * (row.name_bytes - 4) + ".exe")
        self.backup = self.current.with_name(self.current.name + ".backup")
        self.current.write_bytes(self.old_bytes)
        self.new.write_bytes(self.new_bytes)
        for f in (self.current, self.new):
            executable(f)
        if row.full:
            volume.fill(FREE_MIB)
        if row.new_version == "broken":
            self.new_bytes = b"no program\n"
            self.new.write_bytes(self.new_bytes)
        elif row.new_version == "missing":
            self.new.unlink()
            self.new_bytes = None

    # --- what else is there ------------------------------------------------------------

    def hold_with_flock(self, path):
        """Another program's flock -s on path, held until the test ends."""
        holder = subprocess.Popen(["flock", "--shared", str(path), "sh", "-c", "echo held; exec cat"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        # Its end of input lets it go.
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline(), "held\n")

    def leftover(self):
        """An ended run's copy beside the launcher."""
        process_id = 4242 if WINE else ended_process_id()
        path = self.games / f"{self.current.name}.{process_id}.partial"
        path.write_bytes(self.new_bytes[:1000] if self.new_bytes else b"part of a copy")
        return path

    def read_only_folder_for_a_user(self):
        """The run as nobody, who may read everything it needs and create no file beside the
        launcher; its home, runtime folder, download and launcher are its own, as a player's
        are."""
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("running the updater as another user takes root and setpriv")
        self.user = NOBODY
        for path in (self.scratch, self.app_data, Path(self.env["XDG_RUNTIME_DIR"]), self.new.parent, self.new,
                     self.current):
            shutil.chown(path, *NOBODY)
        self.scratch.chmod(0o755)
        for folder in self.scratch.parents:
            if folder.stat().st_mode & 0o001 == 0:
                self.skipTest(f"{folder} is closed to other users")
        self.games.chmod(0o555)
        self.addCleanup(self.games.chmod, 0o755)

    # --- the run -------------------------------------------------------------------------

    def check(self, row):
        if WINE and not row.wine:
            self.skipTest("a row of the Linux build")
        self.place(row)
        leftover = None
        if row.plant == "flock":
            self.hold_with_flock(self.new)
        elif row.plant in ("leftover", "held leftover"):
            leftover = self.leftover()
            if row.plant == "held leftover":
                self.hold_file(leftover, share="read")
        elif row.plant == "read-only folder":
            self.read_only_folder_for_a_user()

        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        if row.outcome == "success":
            expected = self.success_log()
            if row.full:
                # Neither a link nor a copy of the launcher fits: it is moved aside, as the log says
                # (with 112 for the full disk, or the 5 that fusefat answers instead).
                c, b = (re.escape(self.win(p)) for p in (self.current, self.backup))
                expected[3:3] = [("Info", re.compile(f"^Could not keep a copy of {c} beside it, error code (112|5): "
                                                     f"moving it aside to {b} and the new version in by two renames\\.$"))]
            if row.plant == "held leftover":
                warnings = [text for level, text in log if level == "Warning"]
                self.assertEqual(len(warnings), 1, log)
                log = [line for line in log if line[0] != "Warning"]
            self.assert_log(expected, log)
            self.assert_files(current=self.new_bytes, backup=None, new=None)
            self.assertEqual(self.restarted_launcher_arguments(), ["--a"])
            self.assertEqual(self.message_boxes(run), [])
        else:
            self.assert_files(current=self.old_bytes, backup=None, new=self.new_bytes)
            self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])
        if row.outcome == "error 5":
            [(_, text, _)] = self.message_boxes(run)
            self.assertIn("\nError code: 5\n", text)
            record = json.loads(self.outcome_file.read_bytes().decode("utf-8"))
            self.assertEqual(record["error"], 5, record)
        if leftover is not None and row.plant == "leftover":
            self.assertFalse(leftover.exists(), "an ended run's leftover copy goes first")
        left = sorted(p.name for p in self.games.iterdir())
        want = [self.current.name] + ([leftover.name] if row.plant == "held leftover" else [])
        self.assertEqual(left, sorted(want), "nothing of this run is left beside the launcher")


def row_test(row):
    def test(self):
        self.check(row)
    test.__doc__ = f"{row.name}: {row.outcome}"
    return test


for _row in TABLE:
    setattr(Volumes, f"test_{_row.name}", row_test(_row))
