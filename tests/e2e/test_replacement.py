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
from harness import CAPTION, STAND_IN, UPDATER, WINE, WINE_RUN, UpdaterTestCase, other_file_system, wine_text
from test_startable_programs import NewVersionOutcomes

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


class BrokenDownload(NewVersionOutcomes, UpdaterTestCase):
    """What the new version must be before it may replace the launcher."""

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
                self.assert_refused(content)

    def test_complete_programs_are_installed(self):
        if WINE:
            with tempfile.TemporaryDirectory() as keys:
                accepted = {"signed": programs.signed(STAND_IN.read_bytes(), programs.make_signer(keys))}
        else:
            accepted = {"a script": rb'#!/bin/sh' b"\n" rb'printf "%s\000" "$@" >> "$VELTRANE_STAND_IN_RECORD"' b"\n"}
        for case, content in accepted.items():
            with self.subTest(case):
                self.put_new_version(content)
                self.assert_installed(content)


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


# Tries at catching the copy under way before the test gives up on seeing it.
COPY_TRIES = 5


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
            moves = [move for move in moves if not re.search(r"updateOutcome\.json\.\d+\.tmp$", wine_text(move[0]))]
            self.assertEqual([int(flags, 16) for _, _, flags in moves], [9])
            copies = re.findall(call.format("CopyFileW"), run.stderr)
            self.assertEqual(len(copies), 1, copies)
            self.assertRegex(wine_text(copies[0][1]), "^" + re.escape(self.win(self.games)) + r"\\~nu[0-9A-F]+$")

    def test_killed_during_the_copy_leaves_the_old_launcher_in_place(self):
        # Large enough for the copy to be caught under way.
        self.new.write_bytes(self.new_bytes + bytes(256 << 20))
        big = self.new.read_bytes()
        updater = self.scratch / UPDATER.name  # a path of this test's own, to find its process by
        shutil.copy2(UPDATER, updater)
        # Nothing tells when the copy is under way but its file, which a busy machine may let
        # the run finish before this test looks: such a try proves nothing and is made again.
        for _ in range(COPY_TRIES):
            if self.kill_during_the_copy(updater, big):
                break
            self.reset_launchers(big)
        else:
            self.skipTest(f"the copy ended before this test saw it under way, {COPY_TRIES} times")

        # The old version stands until the whole copy is ready beside it.
        self.assert_files(current=self.old_bytes, backup=None, new=big)

        run = self.update(trace=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=big, backup=None, new=None)
        self.assertEqual(sorted(p.name for p in self.games.iterdir()), [self.current.name])

    def kill_during_the_copy(self, updater, big):
        """Starts the update and kills it once its copy is under way; False if the copy ended
        before it was seen."""
        process = subprocess.Popen(self.command(updater, [self.win(self.current), self.win(self.new)]),
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        # There is nothing to wait on but the copy's file itself, so look for it often.
        while not self.copy_under_way():
            self.assertFalse(len(self.old_bytes) < size_of(self.current) < len(big),
                             "a part of the new version at the installed path")
            if process.poll() is not None:
                return False
            time.sleep(0.001)
        kill_processes_running(updater)
        process.wait()
        return True

    def reset_launchers(self, big):
        for entry in self.games.iterdir():
            entry.unlink()
        self.current.write_bytes(self.old_bytes)
        self.current.chmod(0o755)
        self.new.write_bytes(big)
        self.new.chmod(0o755)

    def copy_under_way(self):
        """Whether a file of the run's own beside the launcher holds some of the new version."""
        for entry in self.games.iterdir():
            try:
                if entry not in (self.current, self.backup) and entry.stat().st_size > 0:
                    return True
            except FileNotFoundError:
                pass  # renamed into place meanwhile
        return False


class Preparation(UpdaterTestCase):
    """What is settled before anything moves: leftovers of ended runs, a new version that is
    the launcher itself, names as long as the backup's, and a launcher folder that refuses the
    copy."""

    def refused_log(self, text):
        return self.success_log()[:3] + [("Error", text), ("Error", "Update failed!")]

    def download_to_another_file_system(self):
        """Moves the new version to another file system, on the same drive under Wine (whose
        other drive letter other groups use at the same time)."""
        folder = other_file_system(self.games)
        if folder is None:
            self.skipTest("no second file system to download to")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.move(self.new, folder / self.new.name)
        self.new = folder / self.new.name

    def test_the_installed_launcher_is_refused_as_its_own_new_version(self):
        c, b = self.win(self.current), self.win(self.backup)
        separator = "\\" if WINE else "/"
        spellings = {"the same path": c, "another spelling": self.win(self.games) + separator + "." + separator +
                     self.current.name, "the backup's name": b}
        for case, text in spellings.items():
            with self.subTest(case):
                self.backup.write_bytes(self.new_bytes)
                for left in (self.record, self.log_file):
                    left.unlink(missing_ok=True)
                run = self.run_updater(c, text, "--a", trace=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                log = self.log()
                self.assertEqual(log[2:], [
                    ("Info", "Backing up previous version of the launcher..."),
                    ("Error", f"Refused to install {text}: it is the installed launcher {c} or its backup {b}. "
                              "The previous version stays in place."),
                    ("Error", "Update failed!")])
                self.assertEqual(self.current.read_bytes(), self.old_bytes)
                self.assertEqual(self.backup.read_bytes(), self.new_bytes)
                self.assertEqual(self.message_boxes(run), [(CAPTION, ROLLED_BACK_TEXT, 0)])
                self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])

    def test_leftovers_beside_a_refused_download_are_removed(self):
        leftovers = [self.games / "~nu0", self.games / f"{self.current.name}.4242.partial"]
        for leftover in leftovers:
            leftover.write_bytes(b"part of a copy")
        self.new.write_bytes(programs.html_page())
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.refused_log(f"Failed to install update: {self.win(self.new)} with error code 193. "
                                         "The previous version stays in place."))
        self.assertEqual(sorted(p.name for p in self.games.iterdir()), [self.current.name])

    def test_a_held_leftover_costs_no_retries(self):
        leftover = self.games / "~nu0"
        leftover.write_bytes(b"part of a copy")
        self.hold_file(leftover)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        success = self.success_log()
        self.assert_log(success[:3] + [
            ("Warning", f"Could not remove what an interrupted run left beside {self.win(self.current)}, error code "
                        "32: the next run removes it.")] + success[3:])
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertTrue(leftover.exists())

    def test_a_launcher_name_as_long_as_the_folder_allows_is_updated(self):
        # With ".backup" the name is 252 bytes, within every file system's 255; under Wine the
        # backup's whole path just fits MAX_PATH (260, with its terminating null) as well.
        length = 245 if not WINE else min(245, 259 - len(".backup") - len(self.win(self.games) + "\\"))
        long_name = "l" * (length - 4) + ".exe"
        for volume in ("this volume", "another volume"):
            with self.subTest(volume):
                self.new.write_bytes(self.new_bytes)
                if volume == "another volume":
                    self.download_to_another_file_system()
                self.current.unlink(missing_ok=True)
                self.current = self.games / long_name
                self.backup = self.current.with_name(long_name + ".backup")
                self.current.write_bytes(self.old_bytes)
                self.current.chmod(0o755)
                self.new.chmod(0o755)
                for left in (self.record, self.log_file):
                    left.unlink(missing_ok=True)
                run = self.update()
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_log(self.success_log())
                self.assert_files(current=self.new_bytes, backup=None, new=None)
                self.assertEqual(sorted(p.name for p in self.games.iterdir()), [long_name])

    def test_a_launcher_folder_that_takes_no_file_tells_its_error(self):
        # An immutable folder refuses every new name, root's too.
        if shutil.which("chattr") is None:
            self.skipTest("no chattr")
        self.download_to_another_file_system()
        if subprocess.run(["chattr", "+i", str(self.games)], capture_output=True).returncode != 0:
            self.skipTest("the folder cannot be made immutable here")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(self.games)], check=True)
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log()[:3] + [
            ("Info", f"Waiting for {self.win(self.new)} before moving the previous version aside...")] +
            self.retry_lines(5) + [
            ("Error", f"Could not make {self.win(self.new)} ready beside {self.win(self.current)} with error code 5. "
                      "The previous version stays in place."),
            ("Error", "Update failed!")])
        self.assert_files(current=self.old_bytes, backup=None, new=self.new_bytes)
        self.assertEqual(self.message_boxes(run), [(CAPTION, "The updater encountered a problem while backing up the "
                                                    f"original file {self.win(self.current)} as {self.win(self.backup)}"
                                                    "\nError code: 5\nThe old version will start again.", 0)])
        self.assert_outcome("BACKUP_FAILED", "backup", 5)


@unittest.skipIf(WINE, "Wine shows a symbolic link as the file it names, and keeps no permission bits")
class DownloadAsSaved(UpdaterTestCase):
    """A new version as a Linux launcher may save it: without an execute bit, or as a link."""

    def test_a_download_saved_without_an_execute_bit_starts(self):
        self.new.chmod(0o644)
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assertEqual(stat.S_IMODE(self.current.stat().st_mode), 0o755)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])

    def test_a_link_installs_what_it_names(self):
        target = self.new.with_name("saved.exe")
        self.new.rename(target)
        self.new.symlink_to(target)
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assertFalse(self.current.is_symlink())
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(target.read_bytes(), self.new_bytes)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])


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
