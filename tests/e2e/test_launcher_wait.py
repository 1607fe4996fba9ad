"""The wait for the launcher: the run goes on when the launcher lets go of its name, the
launcher library's own stand-in holding it until the test says."""

import subprocess

from harness import STAND_IN, UPDATER, UpdaterTestCase


class LauncherWait(UpdaterTestCase):
    def hold_launcher_until(self, release, program=STAND_IN, *args):
        """Starts program, the stand-in launcher or a copy of it, holding the launcher's name
        until the file release exists; returns it once it holds the name, with the file it
        records its arguments in (a launcher it restarts records there too)."""
        ready = self.scratch / f"{release.name}.ready"
        # The stand-in records its arguments right after it has claimed the name.
        env = dict(self.env, VELTRANE_STAND_IN_RECORD=self.win(ready))
        holder = subprocess.Popen(self.command(program, [f"--hold-until={self.win(release)}", *args]), env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.wait_for(lambda: ready.exists() or holder.poll() is not None, "the launcher to hold its name")
        self.assertTrue(ready.exists(), f"the launcher ended with {holder.returncode}")
        return holder, ready

    def release_once_the_run_waits(self, release):
        # The run opens its log just before it waits for the launcher.
        self.wait_for(self.log_file.exists, "the run to open its log")
        release.touch()

    def test_launcher_that_lets_go_while_the_run_waits(self):
        release = self.scratch / "release"
        launcher, _ = self.hold_launcher_until(release)
        updater = subprocess.Popen(self.command(UPDATER, [self.win(self.current), self.win(self.new), "--x"]),
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(updater.wait)
        self.addCleanup(updater.kill)
        self.release_once_the_run_waits(release)
        self.assertEqual(launcher.wait(timeout=60), 0)
        self.assertEqual(updater.wait(timeout=240), 0)
        # Claimed at once, with nothing left to retry.
        self.assert_log(self.success_log())
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--x"])

    def test_installed_launcher_that_starts_the_update_and_then_exits(self):
        release = self.scratch / "release"
        args = [f"--hold-until={self.win(release)}", "--start-updater", self.win(UPDATER), self.win(self.current),
                self.win(self.new), "--x"]
        _, record = self.hold_launcher_until(release, self.current, *args[1:])
        self.release_once_the_run_waits(release)
        # The restarted launcher's record follows the first one's; the run has logged its end
        # by then.
        self.wait_for(lambda: len(record.read_bytes().split(b"\0")) > len(args) + 1, "the restarted launcher")
        self.assertEqual(record.read_bytes().decode("utf-8").split("\0")[:-1], args + ["--x"])
        log = self.log()
        # The old launcher's file may still be in use for a moment after it let go: its
        # backup's removal may take a retry.
        self.assertEqual(log[1], ("Info", "Launcher is definitely closed."))
        self.assertEqual(log[-1], ("Info", "Update succeeded!"))
        self.assert_files(current=self.new_bytes, backup=None, new=None)
