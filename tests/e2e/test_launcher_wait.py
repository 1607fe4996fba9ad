"""The wait for the launcher: the run goes on when the launcher lets go of its name, the
launcher library's own stand-in holding it until the test says."""

from harness import UPDATER, UpdaterTestCase


class LauncherWait(UpdaterTestCase):
    def the_run_waits(self, _log):
        # The run opens its log just before it waits for the launcher.
        return self.log_file.exists()

    def test_launcher_that_lets_go_while_the_run_waits(self):
        launcher = self.hold_launcher()
        run = self.update_releasing(launcher, self.the_run_waits, "--x")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(launcher.process.returncode, 0)
        # Claimed at once, with nothing left to retry.
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--x"])

    def test_installed_launcher_that_starts_the_update_and_then_exits(self):
        args = ["--start-updater", self.win(UPDATER), self.win(self.current), self.win(self.new), "--x"]
        launcher = self.hold_launcher(program=self.current, args=args)
        self.wait_for(lambda: self.the_run_waits([]), "the run to open its log")
        launcher.release()
        # The restarted launcher's record follows the first one's; the run has logged its end
        # by then.
        record = launcher.ready
        first = [f"--hold-until={self.win(launcher.release_marker)}", *args]
        self.wait_for(lambda: len(record.read_bytes().split(b"\0")) > len(first) + 1, "the restarted launcher")
        self.assertEqual(record.read_bytes().decode("utf-8").split("\0")[:-1], first + ["--x"])
        log = self.log()
        # The old launcher's file may still be in use for a moment after it let go: its
        # backup's removal may take a retry.
        self.assertEqual(log[1], ("Info", "Launcher is definitely closed."))
        self.assertEqual(log[-1], ("Info", "Update succeeded!"))
        self.assert_files(current=self.new_bytes, backup=None, new=None)
