"""States of the installed launcher that the replacement must carry through: a read-only
launcher, a folder given as the new version, a run that stopped after its backup, and a new
version on another volume."""

import re
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import CAPTION, WINE, WINE_RUN, UpdaterTestCase, wine_text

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
        b, c, n = self.win(self.backup), self.win(self.current), self.win(self.new)
        self.assert_log(self.success_log()[:5] + [
            ("Error", f"Failed to install update: {n}. Going to attempt a rollback."),
            ("Info", "Restoring the old version of the launcher..."),
            ("Info", f"Restored {b} to {c} successfully."),
            ("Error", "Update failed!"),
        ])
        self.assertEqual(self.current.read_bytes(), self.old_bytes)
        self.assertFalse(self.backup.exists())
        self.assertEqual((self.new / "inside").read_bytes(), b"x")
        self.assertEqual(self.message_boxes(run), [(CAPTION, ROLLED_BACK_TEXT, 0)])
        self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])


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


class OtherVolume(UpdaterTestCase):
    """A new version downloaded to another file system: under Wine, a drive of its own."""

    DRIVE = "y:"

    def setUp(self):
        super().setUp()
        other = Path("/dev/shm")
        if not other.is_dir() or other.stat().st_dev == self.games.stat().st_dev:
            self.skipTest("no second file system to download to")
        self.download = Path(tempfile.mkdtemp(prefix="e2e-", dir=other))
        self.addCleanup(shutil.rmtree, self.download, ignore_errors=True)
        self.new.unlink()
        self.new = self.download / "n w.exe"
        self.new.write_bytes(self.new_bytes)
        self.new.chmod(0o755)
        if WINE:
            drive = self.prefix / "dosdevices" / self.DRIVE
            if drive.is_symlink():
                drive.unlink()  # left by a run that was stopped
            drive.symlink_to(self.download)
            self.addCleanup(drive.unlink)
            subprocess.run([str(WINE_RUN), "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t",
                            "REG_SZ", "/d", "kernel32.MoveFileExW;kernel32.CopyFileW", "/f"],
                           env=self.env, check=True, capture_output=True)

    def win(self, path):
        if WINE and Path(path).parent == getattr(self, "download", None):
            return f"{self.DRIVE.upper()}\\{Path(path).name}"
        return super().win(path)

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
            self.assertEqual([int(flags, 16) for _, _, flags in moves], [9, 9, 9])
            copies = re.findall(call.format("CopyFileW"), run.stderr)
            self.assertEqual(len(copies), 1, copies)
            self.assertRegex(wine_text(copies[0][1]), "^" + re.escape(self.win(self.current)) + r"\.\d+\.partial$")


if __name__ == "__main__":
    unittest.main()
