"""States of the installed launcher that the replacement must carry through: a read-only
launcher, a folder or a broken download given as the new version, a run that stopped after its
backup, a launcher simply missing, and a new version on another volume."""

import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import programs
from harness import CAPTION, STAND_IN, UPDATER, WINE, WINE_RUN, UpdaterTestCase, wine_text

ROLLED_BACK_TEXT = ("The updater encountered a problem and rolled back to the previous version.\n"
                    "Error code: 0\nThe old version will start again.")


def read_only(path):
    path.chmod(stat.S_IMODE(path.stat().st_mode) & ~0o222)


class ReadOnlyLauncher(UpdaterTestCase):
    def test_read_only_launcher_is_updated_twice_without_a_leftover_backup(self):
        read_only(self.current)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)

        newer = self.new_bytes + b"\0newer\0"
        self.new.write_bytes(newer)
        # The first run moved the download away, so this is a new file: make it executable.
        self.new.chmod(0o755)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=newer, backup=None, new=None)

    def test_read_only_backup_left_by_an_earlier_run_is_replaced(self):
        # Windows refuses to replace a read-only file; Wine does not, so this is the POSIX
        # layer's case.
        self.backup.write_bytes(self.old_bytes)
        read_only(self.backup)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)


class FolderAsNewVersion(UpdaterTestCase):
    def test_a_folder_is_never_installed(self):
        self.new.unlink()
        self.new.mkdir()
        (self.new / "inside").write_bytes(b"x")
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log()[:3] + [
            ("Error", f"Failed to install update: {self.win(self.new)} with error code 336. "
                      "The previous version stays in place."),
            ("Error", "Update failed!"),
        ])
        self.assertEqual(self.current.read_bytes(), self.old_bytes)
        self.assertFalse(self.backup.exists())
        self.assertEqual((self.new / "inside").read_bytes(), b"x")
        self.assertEqual(self.message_boxes(run), [(CAPTION, ROLLED_BACK_TEXT, 0)])
        self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])
        self.assert_outcome("ROLLED_BACK", "install", 336)  # ERROR_DIRECTORY_NOT_SUPPORTED


class BrokenDownload(UpdaterTestCase):
    """What the new version must be before it may replace the launcher."""

    def put_new_version(self, content):
        self.new.write_bytes(content)
        self.new.chmod(0o755)
        for leftover in (self.record, self.log_file):
            if leftover.exists():
                leftover.unlink()

    def test_what_is_no_complete_program_is_refused_at_once(self):
        launcher = STAND_IN.read_bytes()
        refused = {"cut after its first kilobyte": programs.cut(launcher, 1024),
                   "an error page": programs.html_page(), "an empty file": b""}
        if WINE:
            with tempfile.TemporaryDirectory() as keys:
                signed = programs.signed(launcher, programs.make_signer(keys))
            refused["signed, cut inside its certificate table"] = programs.cut(
                signed, programs.inside_certificate_table(launcher, signed)[1])
        for case, content in refused.items():
            with self.subTest(case):
                self.put_new_version(content)
                run = self.update("--a")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_log(self.success_log()[:3] + [
                    ("Error", f"Failed to install update: {self.win(self.new)} with error code 193. "
                              "The previous version stays in place."),
                    ("Error", "Update failed!"),
                ])
                self.assert_files(current=self.old_bytes, backup=None, new=content)
                self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])

    def test_complete_programs_are_installed(self):
        if WINE:
            with tempfile.TemporaryDirectory() as keys:
                accepted = {"signed": programs.signed(STAND_IN.read_bytes(), programs.make_signer(keys))}
        else:
            accepted = {"a script": rb'#!/bin/sh' b"\n" rb'printf "%s\000" "$@" >> "$VELTRANE_STAND_IN_RECORD"' b"\n"}
        for case, content in accepted.items():
            with self.subTest(case):
                self.put_new_version(content)
                run = self.update("--a")
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_log(self.success_log())
                self.assert_files(current=content, backup=None, new=None)
                self.assertEqual(self.restarted_launcher_arguments(), ["--a"])


class StoppedAfterBackup(UpdaterTestCase):
    """The state a run leaves when it stops between its backup and its install."""

    def setUp(self):
        super().setUp()
        self.current.rename(self.backup)

    def resumed_lines(self):
        b, c = self.win(self.backup), self.win(self.current)
        return [("Info", "Backing up previous version of the launcher..."),
                ("Info", f"Found no {c} but its backup {b}: the previous version is already backed up, "
                         "going on with the install."),
                ("Info", "Installing new version of the launcher...")]

    def test_the_install_goes_on_from_the_backup(self):
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        success = self.success_log()
        self.assert_log(success[:2] + self.resumed_lines() + success[5:])
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])

    def test_without_a_new_version_the_old_one_is_put_back(self):
        self.new.unlink()
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        self.assertEqual(log[2:5], self.resumed_lines())
        self.assertEqual(log[-2:], [("Info", f"Restored {self.win(self.backup)} to {self.win(self.current)} "
                                             "successfully."), ("Error", "Update failed!")])
        self.assert_files(current=self.old_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--skipUpdate"])


class MissingLauncher(UpdaterTestCase):
    def test_a_launcher_simply_missing_gets_the_new_version(self):
        self.current.unlink()
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        success = self.success_log()
        self.assert_log(success[:3] + [
            ("Info", f"Found neither {self.win(self.current)} nor its backup {self.win(self.backup)}: there is "
                     "nothing to back up, going on with the install."),
            ("Info", "Installing new version of the launcher..."),
        ] + success[5:])
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])
        self.assert_outcome("COMPLETE_SUCCESS", None, 0)


class OtherVolume(UpdaterTestCase):
    """A new version downloaded to another file system: under Wine, a drive of its own."""

    def setUp(self):
        super().setUp()
        self.download_to_another_volume()
        if WINE:
            subprocess.run([str(WINE_RUN), "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t",
                            "REG_SZ", "/d", "kernel32.MoveFileExW;kernel32.CopyFileW", "/f"],
                           env=self.env, check=True, capture_output=True)

    def test_update_from_another_volume_leaves_only_the_new_launcher(self):
        # What a run that stopped during its copy left beside the launcher goes too.
        leftover = self.games / f"{self.current.name}.4242.partial"
        leftover.write_bytes(self.new_bytes[:1000])
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(sorted(p.name for p in self.games.iterdir()), [self.current.name])
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])
        if WINE:
            # No move copies straight into the launcher's name: the copy goes beside it.
            text = r'L"((?:[^"\\]|\\.)*)"'
            call = r"Call KERNEL32\.{}\([0-9a-f]+ " + text + ",[0-9a-f]+ " + text
            moves = re.findall(call.format("MoveFileExW") + r",([0-9a-f]+)\)", run.stderr)
            # The launcher's moves, the outcome record's rename beside the log aside: the backup
            # is a second name of the launcher, which one move replaces, writing through.
            moves = [move for move in moves if not wine_text(move[0]).endswith("updateOutcome.json.tmp")]
            self.assertEqual([int(flags, 16) for _, _, flags in moves], [9])
            copies = re.findall(call.format("CopyFileW"), run.stderr)
            self.assertEqual(len(copies), 1, copies)
            self.assertRegex(wine_text(copies[0][1]), "^" + re.escape(self.win(self.current)) + r"\.\d+\.partial$")

    def test_killed_during_the_copy_leaves_the_old_launcher_in_place(self):
        # Large enough for the copy to be caught under way.
        self.new.write_bytes(self.new_bytes + bytes(256 << 20))
        big = self.new.read_bytes()
        updater = self.scratch / UPDATER.name  # a path of this test's own, to find its process by
        shutil.copy2(UPDATER, updater)
        process = subprocess.Popen(self.command(updater, [self.win(self.current), self.win(self.new)]),
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        # There is nothing to wait on but the copy's file itself, so look for it often.
        while not self.copy_under_way():
            self.assertIsNone(process.poll(), "the copy ended before it could be interrupted")
            self.assertFalse(len(self.old_bytes) < size_of(self.current) < len(big),
                             "a part of the new version at the installed path")
            time.sleep(0.001)
        kill_processes_running(updater)
        process.wait()

        # The old version stands until the whole copy is ready beside it.
        self.assert_files(current=self.old_bytes, backup=None, new=big)

        run = self.update(trace=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=big, backup=None, new=None)
        self.assertEqual(sorted(p.name for p in self.games.iterdir()), [self.current.name])

    def copy_under_way(self):
        for entry in self.games.iterdir():
            try:
                if entry.name.endswith(".partial") and entry.stat().st_size > 0:
                    return True
            except FileNotFoundError:
                pass  # renamed into place meanwhile
        return False


def size_of(path):
    """The size of path's file, 0 where there is none."""
    try:
        return path.stat().st_size
    except FileNotFoundError:
        return 0


def kill_processes_running(program):
    """SIGKILL for every process whose command line names program: the updater itself
    natively, and under Wine the Windows process behind the loader."""
    name = os.fsencode(program.name)
    folder = os.fsencode(program.parent.name)
    for pid in os.listdir("/proc"):
        try:
            command_line = Path("/proc", pid, "cmdline").read_bytes()
        except (FileNotFoundError, PermissionError, NotADirectoryError, ProcessLookupError):
            continue
        if name in command_line and folder in command_line and int(pid) != os.getpid():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass


if __name__ == "__main__":
    unittest.main()
