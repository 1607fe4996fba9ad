"""The updater's whole run, from the launcher's call to the restart."""

import os
import re
import shutil
import tempfile
import unittest
from datetime import datetime, timedelta, timezone
from pathlib import Path

from harness import CAPTION, REINSTALL_URL, WINE, UpdaterTestCase, exit_code


class SuccessfulUpdate(UpdaterTestCase):
    def test_real_update_replaces_the_launcher_and_restarts_it(self):
        args = ["--channel", "a b", "ä€𝄞", "", 'say "hi"', "C:\\dir with space\\"]
        run = self.update(*args)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), args)
        self.assertEqual(self.message_boxes(run), [])
        self.assertEqual(self.opened_addresses(run), [])
        self.assert_outcome("COMPLETE_SUCCESS", None, 0)

    def test_start_line_gives_the_local_time_day_first(self):
        # Five and a half hours east, in the form both C runtimes read, so that a clock of any
        # other zone, UTC too, reads otherwise.
        self.env["TZ"] = "IST-05:30"
        zone = timezone(timedelta(hours=5, minutes=30))
        before = datetime.now(zone).replace(microsecond=0, tzinfo=None)
        self.update()
        after = datetime.now(zone).replace(tzinfo=None)
        text = self.log()[0][1]
        stamp = datetime.strptime(text[:len("dd-mm-YYYY HH:MM:SS")], "%d-%m-%Y %H:%M:%S")
        self.assertTrue(before <= stamp <= after, f"{text} is not between {before} and {after}")

    def test_launcher_that_lets_go_after_a_while(self):
        self.hold_launcher(2500)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertGreaterEqual(run.seconds, 1.5)
        self.assert_log(self.success_log())
        self.assertEqual(self.restarted_launcher_arguments(), [])

    def test_launcher_that_never_exits(self):
        self.hold_launcher(600000)
        run = self.update("--x")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertGreaterEqual(run.seconds, 4.5)
        self.assert_log(self.success_log(closed="Launcher isn't closed. :("))
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_a_leftover_backup_from_an_earlier_run_is_replaced(self):
        self.backup.write_bytes(b"stale")
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_log_folder_that_cannot_be_created(self):
        folder = self.app_data / ".brickfall"
        folder.mkdir(parents=True, exist_ok=True)
        for f in folder.iterdir():
            f.unlink()
        folder.rmdir()
        folder.write_text("a file in the way")
        self.addCleanup(folder.unlink)
        run = self.update("--keep")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--keep"])
        self.assertEqual(folder.read_text(), "a file in the way")

    def test_each_run_starts_the_log_afresh(self):
        self.log_file.parent.mkdir(parents=True, exist_ok=True)
        self.log_file.write_text("an earlier run's lines\n" * 50)
        self.update()
        self.assert_log(self.success_log())


class RunningLauncher(UpdaterTestCase):
    def test_a_launcher_that_runs_on_keeps_its_backup_until_it_exits(self):
        # The installed launcher itself holds the name past the updater's wait, until the run's
        # cleanup has retried for it: it cannot be replaced, so after one pause for it to end it
        # is moved aside, but its backup not deleted while it runs.
        launcher = self.hold_launcher(program=self.current)
        removing_line = ("Info", f"Removing backup file {self.win(self.backup)}")
        run = self.update_releasing(launcher, lambda log: removing_line in log and
                                    any(", going for attempt " in text for _, text in log[log.index(removing_line):]))
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        removing = log.index(removing_line)
        retries = [line for line in log[removing:] if ", going for attempt " in line[1]]
        self.assertGreaterEqual(len(retries), 1)
        self.assertEqual({text.split(",")[0] for _, text in retries}, {"5"})
        self.assertEqual(log[removing + 1:removing + 1 + len(retries)], retries)
        success = self.success_log(closed="Launcher isn't closed. :(")
        moved_aside = [("Error", "5, going for attempt 2..."),
                       ("Info", f"The launcher {self.win(self.current)} still runs and cannot be replaced: moving it "
                                f"aside to {self.win(self.backup)} and the new version in by two renames.")]
        self.assert_log(success[:3] + moved_aside + success[3:], log[:removing + 1] + log[removing + 1 + len(retries):])
        self.assert_files(current=self.new_bytes, backup=None, new=None)


class CommandLine(UpdaterTestCase):
    def test_fewer_than_two_paths(self):
        for args in ([], [self.win(self.current)]):
            run = self.run_updater(*args, trace=True)
            self.assertEqual(run.returncode, exit_code(-1))
            self.assertFalse(self.log_file.exists())
            self.assertEqual(self.message_boxes(run), [])
            self.assertEqual(self.opened_addresses(run), [])
        self.assert_files(current=self.old_bytes, backup=None, new=self.new_bytes)

    def test_switches_are_taken_out_and_the_last_one_wins(self):
        run = self.update("--simulate_ROLLED_BACK", "--Simulate_COMPLETE_SUCCESS", "--simulate_BACKUP_FAILED",
                          "--simulate_BACKUP_FAILED=1")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.restarted_launcher_arguments_or_none(), None)
        self.assertIn(("Info", "Simulating update run..."), self.log())
        self.assertIn(("Error", "Could not back up file: " + self.win(self.current) + " by moving to "
                       + self.win(self.backup) + "."), self.log())
        self.assertEqual(self.log()[-3:], [("Info", "--Simulate_COMPLETE_SUCCESS"),
                                           ("Info", "--simulate_BACKUP_FAILED=1"), ("Info", "--skipUpdate")])

    @unittest.skipIf(WINE, "Windows hands a program its arguments in UTF-16 already")
    def test_arguments_that_are_not_utf8(self):
        run = self.run_updater(os.fsencode(self.win(self.current)), os.fsencode(self.win(self.new)),
                               b"--simulate_COMPLETE_SUCCESS", b"ok\xffbad\xc3", trace=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.log()[-1], ("Info", "ok\ufffdbad\ufffd"))

    def restarted_launcher_arguments_or_none(self):
        return self.record.read_bytes() if self.record.exists() else None


class Simulations(UpdaterTestCase):
    def simulate(self, name, *args):
        run = self.update(f"--simulate_{name}", *args)
        self.assert_files(current=self.old_bytes, backup=None, new=self.new_bytes)
        self.assertFalse(self.record.exists(), "a simulation starts no launcher")
        self.assertFalse(self.outcome_file.exists(), "a simulation records no outcome")
        return run

    def transaction_lines(self, result):
        """What the transaction logs for a simulated outcome, with the retry lines' code."""
        b, c, n = self.win(self.backup), self.win(self.current), self.win(self.new)
        code = r"-?\d+"
        backed_up = [("Info", f"Previous version has been backed up as {b}."),
                     ("Info", "Installing new version of the launcher...")]
        installed = [("Info", f"Moved {n} to {c} successfully."), ("Info", f"Removing backup file {b}")]
        install_failed = [("Error", f"Failed to install update: {n}. Going to attempt a rollback."),
                          ("Info", "Restoring the old version of the launcher...")]
        lines = [("Info", "Backing up previous version of the launcher...")]
        if result == "COMPLETE_SUCCESS":
            return lines + backed_up + installed + [("Info", f"Removed backup {b} successfully.")]
        if result == "LEFTOVER_BACKUP":
            return lines + backed_up + installed + self.retry_lines(code) + [("Warning", re.compile(
                "^" + re.escape(f"Couldn't remove previous version backup: {b} with error code ") + code
                + re.escape(". This is probably OK, but we are not happy about it...") + "$"))]
        if result == "BACKUP_FAILED":
            return lines + self.retry_lines(code) + [("Error", f"Could not back up file: {c} by moving to {b}.")]
        if result == "ROLLED_BACK":
            return lines + backed_up + self.retry_lines(code) + install_failed + [
                ("Info", f"Restored {b} to {c} successfully.")]
        return lines + backed_up + self.retry_lines(code) + install_failed + self.retry_lines(code, 120) + [
            ("Error", f"Could not restore file by moving: {b} to {c}!!! This is a fatal error.")]

    def simulated_log(self, result, outcome, after):
        return ([self.start_line(), ("Info", "Launcher is definitely closed."), ("Info", "Simulating update run...")]
                + self.transaction_lines(result)
                + [("Info", "Simulation successful, result matched the expected result."), outcome] + after)

    def would_run(self, *args):
        lines = [("Info", "Would run launcher, if this wasn't a simulation..."),
                 ("Info", f"currentFile would be: {self.win(self.current)}")]
        if args:
            lines += [("Info", "Args would be:")] + [("Info", a) for a in args]
        return lines

    def test_complete_success(self):
        run = self.simulate("COMPLETE_SUCCESS")
        self.assertEqual(run.returncode, 0)
        self.assert_log(self.simulated_log("COMPLETE_SUCCESS", ("Info", "Update succeeded!"), self.would_run()))
        self.assertEqual(self.message_boxes(run), [])
        self.assertEqual(self.opened_addresses(run), [])

    def test_leftover_backup(self):
        run = self.simulate("LEFTOVER_BACKUP", "with space")
        self.assertEqual(run.returncode, 0)
        self.assert_log(self.simulated_log("LEFTOVER_BACKUP", ("Info", "Update succeeded!"),
                                           self.would_run("with space")))
        self.assertEqual(self.message_boxes(run), [])

    def test_backup_failed(self):
        run = self.simulate("BACKUP_FAILED", "--a")
        self.assertEqual(run.returncode, 0)
        self.assert_log(self.simulated_log("BACKUP_FAILED", ("Error", "Update failed!"),
                                           self.would_run("--a", "--skipUpdate")))
        [(caption, text, style)] = self.message_boxes(run)
        self.assertEqual((caption, style), (CAPTION, 0))
        lines = text.split("\n")
        self.assertEqual(lines[0], "The updater encountered a problem while backing up the original file "
                         f"{self.win(self.current)} as {self.win(self.backup)}")
        self.assertRegex(lines[1], r"^Error code: -?\d+$")
        self.assertEqual(lines[2:], ["The old version will start again."])
        self.assertEqual(self.opened_addresses(run), [])

    def test_rolled_back(self):
        run = self.simulate("ROLLED_BACK")
        self.assertEqual(run.returncode, 0)
        self.assert_log(self.simulated_log("ROLLED_BACK", ("Error", "Update failed!"),
                                           self.would_run("--skipUpdate")))
        self.assertEqual(self.message_boxes(run), [(CAPTION, "The updater encountered a problem and rolled back to "
                                                    "the previous version.\nError code: 0\n"
                                                    "The old version will start again.", 0)])

    def test_complete_failure(self):
        run = self.simulate("COMPLETE_FAILURE", "--ignored")
        self.assertEqual(run.returncode, 0)
        self.assert_log(self.simulated_log(
            "COMPLETE_FAILURE", ("Error", "Update failed completely and the launcher is unrecoverable!"),
            [("Info", "Would exit with error, if this wasn't a simulation...")]))
        [(caption, text, style)] = self.message_boxes(run)
        self.assertEqual((caption, style), (CAPTION, 0))
        self.assertRegex(text, "^" + re.escape(
            "The updater encountered a problem and was unable to roll back to the previous version.\n"
            "Error code: ") + r"-?\d+" + re.escape(
            f"\n\nPlease reinstall the Brickfall launcher from: {REINSTALL_URL}\n\nWe'll just open it for you...")
            + "$")
        self.assertEqual(self.opened_addresses(run), [REINSTALL_URL])


class BackupFailure(UpdaterTestCase):
    def test_backup_that_cannot_be_made(self):
        # A folder with something in it where the backup should go: the move fails every time.
        self.backup.mkdir()
        (self.backup / "keep").write_text("x")
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        b, c = self.win(self.backup), self.win(self.current)
        self.assert_log([
            self.start_line(),
            ("Info", "Launcher is definitely closed."),
            ("Info", "Backing up previous version of the launcher..."),
            *self.retry_lines(5),
            ("Error", f"Could not back up file: {c} by moving to {b}."),
            ("Error", "Update failed!"),
        ])
        [(_, text, _)] = self.message_boxes(run)
        self.assertEqual(text.split("\n")[1], "Error code: 5")
        self.assertEqual(self.current.read_bytes(), self.old_bytes)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])
        self.assert_outcome("BACKUP_FAILED", "backup", 5)


class MissingNewVersion(UpdaterTestCase):
    def test_the_old_version_stays_in_place_while_the_install_is_retried(self):
        self.new.unlink()
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        n = self.win(self.new)
        self.assert_log([
            self.start_line(),
            ("Info", "Launcher is definitely closed."),
            ("Info", "Backing up previous version of the launcher..."),
            ("Info", f"Waiting for {n} before moving the previous version aside..."),
            *self.retry_lines(2),
            ("Error", f"Failed to install update: {n} with error code 2. The previous version stays in place."),
            ("Error", "Update failed!"),
        ])
        self.assert_files(current=self.old_bytes, backup=None, new=None)
        self.assertEqual(self.message_boxes(run), [(CAPTION, "The updater encountered a problem and rolled back to "
                                                    "the previous version.\nError code: 0\n"
                                                    "The old version will start again.", 0)])
        self.assertEqual(self.restarted_launcher_arguments(), ["--skipUpdate"])
        # The record keeps the install's error, which the message shows as 0.
        self.assert_outcome("ROLLED_BACK", "install", 2)


class Platform(UpdaterTestCase):
    @unittest.skipIf(WINE, "Wine's drives all lie on the host's file systems")
    def test_install_from_another_file_system(self):
        other = Path("/dev/shm")
        if not other.is_dir() or other.stat().st_dev == self.games.stat().st_dev:
            self.skipTest("no second file system to download to")
        folder = Path(tempfile.mkdtemp(prefix="e2e-", dir=other))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.new.unlink()
        self.new = folder / "launcher new.exe"
        self.new.write_bytes(self.new_bytes)
        self.new.chmod(0o755)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertTrue(os.access(self.current, os.X_OK), "the copy keeps the permission bits")
        self.assertEqual(self.log()[-1], ("Info", "Update succeeded!"))

    def test_file_in_use_then_released(self):
        # A launcher held open without sharing waits with its name in place, for the move that
        # replaces it (5: Windows replaces no file that is open).
        holder = self.hold_file(self.current)
        run = self.update_releasing(holder, lambda log: any(", going for attempt " in text for _, text in log))
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        retries = [i for i, (_, t) in enumerate(log) if ", going for attempt " in t]
        self.assertGreaterEqual(len(retries), 1)
        self.assertEqual({log[i][1].split(",")[0] for i in retries}, {"5"}, log)
        self.assertEqual(log[retries[-1] + 1][1], f"Moved {self.win(self.new)} to {self.win(self.current)} successfully.")
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    @unittest.skipUnless(WINE, "only Windows refuses to move a file that is open without sharing")
    def test_held_new_version_is_waited_for_with_the_old_launcher_in_place(self):
        holder = self.hold_file(self.new)

        def waited_with_the_launcher_in_place(log):
            # Missing first, then the holder still there: it held the file at that moment too.
            if not self.current.exists() and holder.process.poll() is None:
                self.fail("the installed path was empty while the new version was held")
            return any(", going for attempt " in text for _, text in log)

        run = self.update_releasing(holder, waited_with_the_launcher_in_place, interval=0.001)
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        self.assertIn(("Info", f"Waiting for {self.win(self.new)} before moving the previous version aside..."), log)
        self.assertTrue(all(t.startswith("32, going for attempt ") for l, t in log if ", going for attempt " in t))
        self.assert_files(current=self.new_bytes, backup=None, new=None)


if __name__ == "__main__":
    unittest.main()
