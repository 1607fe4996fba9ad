"""How the end of a run meets other processes: the launcher's name is free while the last
message waits for the user, and only a name that is taken holds the run up."""

import os
import subprocess
import unittest
from pathlib import Path

from harness import CAPTION, UPDATER, WINE, UpdaterTestCase

ROLLED_BACK_TEXT = ("The updater encountered a problem and rolled back to the previous version.\n"
                    "Error code: 0\nThe old version will start again.")


@unittest.skipIf(WINE, "only the POSIX message box waits, for Enter on a terminal")
class GuardDuringMessageBox(UpdaterTestCase):
    def start_on_terminal(self, *args):
        """Starts the updater with standard input on a terminal, so that its message box
        waits for Enter; returns the process and the terminal's other end."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.stderr = self.scratch / "stderr"
        with open(self.stderr, "wb") as err, os.fdopen(slave, "rb") as terminal:
            process = subprocess.Popen(self.command(UPDATER, args), env=self.env, stdin=terminal,
                                       stdout=subprocess.DEVNULL, stderr=err)
        self.addCleanup(self.stop, process)
        return process, master

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
            process.wait()

    def name_is_free(self):
        """Whether a new holder of the launcher's name finds it free: another updater run,
        with a home of its own, says so in its log."""
        home = self.scratch / "probe-home"
        home.mkdir()
        env = dict(self.env, HOME=str(home))
        probe = subprocess.run(self.command(UPDATER, [self.win(self.current), self.win(self.new),
                                                      "--simulate_COMPLETE_SUCCESS"]),
                               env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        log = (home / ".brickfall" / "updateLog.txt").read_text(encoding="utf-8")
        return "] Launcher is definitely closed.\n" in log

    def test_the_name_is_free_while_the_message_waits(self):
        updater, terminal = self.start_on_terminal(self.win(self.current), self.win(self.new),
                                                   "--simulate_ROLLED_BACK", "--x")
        self.wait_for(lambda: "[OK]\n" in self.stderr.read_text(encoding="utf-8"), "the message box")
        self.assertIsNone(updater.poll(), "the message box waits for Enter")

        self.assertTrue(self.name_is_free(), "the updater still held the launcher's name")

        os.write(terminal, b"\n")
        self.assertEqual(updater.wait(timeout=60), 0)
        run_stderr = self.stderr.read_text(encoding="utf-8")
        self.assertIn(f"{CAPTION}\n{ROLLED_BACK_TEXT}\n[OK]\n", run_stderr)
        self.assertEqual(self.log()[-5:], [("Info", "Would run launcher, if this wasn't a simulation..."),
                                           ("Info", f"currentFile would be: {self.win(self.current)}"),
                                           ("Info", "Args would be:"), ("Info", "--x"), ("Info", "--skipUpdate")])


@unittest.skipIf(WINE, "only our POSIX layer can be made to refuse the named object")
class UnusableObjectFolder(UpdaterTestCase):
    def test_a_name_that_cannot_be_made_does_not_hold_the_run_up(self):
        # A folder of named objects that others may write to is refused with access denied.
        objects = Path(self.env["XDG_RUNTIME_DIR"]) / "veltrane-objects"
        objects.mkdir()
        objects.chmod(0o770)
        run = self.update("--x")
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log()
        # The name is refused alike at every try: free at the last one, it was free at the first,
        # so the run did not wait.
        self.assertEqual(log[1], ("Info", "Launcher is definitely closed."))
        self.assertEqual(log[-1], ("Info", "Update succeeded!"))
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--x"])


if __name__ == "__main__":
    unittest.main()
