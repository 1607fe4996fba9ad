"""The launcher's half of an update, through the launcher library: the stand-in launcher
(built on it) starts the real updater, which replaces it and starts it again."""

import contextlib
import os
import shlex
import signal
import subprocess
import unittest

import programs
from harness import BUILD, EXE, STAND_IN, UPDATER, WINE, UpdaterTestCase

MINIMAL_LAUNCHER = BUILD / "bin" / f"minimal-launcher{EXE}"
JOB_LAUNCHER = BUILD / "bin" / "job-launcher.exe"

# Arguments the command line must carry exactly: quotes, backslashes before quotes and at
# the end, empty ones, tabs, shell and batch specials, text outside ASCII.
HARD_ARGUMENTS = ["", "a b", 'a"b', "a\\b", "a\\\\b", 'a\\"b', "C:\\x y\\", "C:\\x y\\\\", "\\\\server\\share\\",
                  '"', "\\", "\t", "%1", "ä€𝄞"]


class LauncherTestCase(UpdaterTestCase):
    def setUp(self):
        super().setUp()
        # A record path outside ASCII: the stand-in reads it from the wide environment.
        self.record = self.scratch / "record ä€𝄞"
        self.env["VELTRANE_STAND_IN_RECORD"] = self.win(self.record)

    def launch(self, program, *args):
        """Runs a launcher to its end and returns its exit code."""
        return self.run_to_end(self.command(program, args))

    def run_to_end(self, command):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=120).returncode

    def recorded(self):
        return self.record.read_bytes().decode("utf-8").split("\0")[:-1] if self.record.exists() else []

    def restarted_with(self, launcher_arguments):
        """What the restarted launcher received, after the arguments the first one recorded."""
        self.wait_for(lambda: self.log_ends_with_success() and len(self.recorded()) > len(launcher_arguments),
                      "the updated launcher's restart")
        recorded = self.recorded()
        self.assertEqual(recorded[:len(launcher_arguments)], launcher_arguments)
        return recorded[len(launcher_arguments):]

    def log_ends_with_success(self):
        return self.log_file.exists() and self.log_file.read_bytes().rstrip().endswith(b"Update succeeded!")

    def start_updater_args(self, updater, *hand_back):
        return ["--start-updater", self.win(updater), self.win(self.current), self.win(self.new), *hand_back]


class LauncherHalf(LauncherTestCase):
    def test_hard_arguments_reach_the_restarted_launcher_exactly(self):
        args = self.start_updater_args(UPDATER, *HARD_ARGUMENTS)
        # The launcher exits at once; the updater it started goes on without it.
        self.assertEqual(self.launch(self.current, *args), 0)
        self.assertEqual(self.restarted_with(args), HARD_ARGUMENTS)
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.log()[1], ("Info", "Launcher is definitely closed."))

    def test_updater_that_cannot_be_started_reports_the_error(self):
        missing = self.scratch / "no updater here.exe"
        self.assertEqual(self.launch(self.current, *self.start_updater_args(missing, "--x")), 2)
        self.assertFalse(self.log_file.exists())
        self.assert_files(current=self.old_bytes, backup=None, new=self.new_bytes)

    def test_started_updater_has_no_console(self):
        # The stand-in plays the updater too and records whether it has a console. The
        # launcher runs on a terminal, so it has one, and a program it started without
        # CREATE_NO_WINDOW would share it.
        consoles = self.scratch / "consoles"
        self.env["VELTRANE_STAND_IN_CONSOLE_RECORD"] = self.win(consoles)
        command = self.command(self.current, self.start_updater_args(STAND_IN))
        self.assertEqual(self.run_to_end(["script", "-qec", shlex.join(command), "/dev/null"]), 0)
        self.wait_for(lambda: consoles.exists() and consoles.read_text().count("\n") == 2, "the started program")
        self.assertEqual(consoles.read_text(), "console\nno console\n")

    @unittest.skipIf(WINE, "the POSIX side of a job that ends with the launcher is its process group")
    def test_updater_outlives_the_end_of_the_launchers_process_group(self):
        args = ["--hold-ms=600000"] + self.start_updater_args(UPDATER, "--after")
        launcher = subprocess.Popen(self.command(self.current, args), env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(launcher.wait)
        self.wait_for(self.log_file.exists, "the updater to start")
        os.killpg(launcher.pid, signal.SIGKILL)
        self.assertEqual(self.restarted_with(args), ["--after"])
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_minimal_example_launcher_hands_over_to_the_updater(self):
        self.assertEqual(self.launch(MINIMAL_LAUNCHER, self.win(UPDATER), self.win(self.current), self.win(self.new),
                                     "a b", ""), 0)
        self.assertEqual(self.restarted_with([]), ["a b", ""])
        self.assert_files(current=self.new_bytes, backup=None, new=None)


@unittest.skipUnless(WINE, "jobs are Windows' own")
class LauncherInJob(LauncherTestCase):
    def hand_over_from_a_job(self, kind):
        args = [kind, self.win(UPDATER), self.win(self.current), self.win(self.new), "--in", "a job"]
        self.assertEqual(self.launch(JOB_LAUNCHER, *args), 0)
        self.assertEqual(self.restarted_with([]), ["--in", "a job"])
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_updater_outlives_a_job_that_ends_its_processes_on_close(self):
        self.hand_over_from_a_job("kill-on-close")

    def test_updater_starts_inside_a_job_that_forbids_breaking_away(self):
        self.hand_over_from_a_job("no-breakaway")

    def test_updater_started_again_inside_the_job_has_no_console(self):
        # Refused the way out of the job, the launcher starts the updater a second time; the
        # stand-in plays that updater and records whether it has a console. The job launcher
        # runs on a terminal, so a program it started without CREATE_NO_WINDOW would share it.
        consoles = self.scratch / "consoles"
        self.env["VELTRANE_STAND_IN_CONSOLE_RECORD"] = self.win(consoles)
        command = self.command(JOB_LAUNCHER, ["no-breakaway", self.win(STAND_IN), self.win(self.current),
                                              self.win(self.new)])
        self.assertEqual(self.run_to_end(["script", "-qec", shlex.join(command), "/dev/null"]), 0)
        self.wait_for(lambda: consoles.exists() and consoles.read_text().count("\n") == 1, "the started program")
        self.assertEqual(consoles.read_text(), "no console\n")


class LauncherStartFailure(LauncherTestCase):
    def test_launcher_that_cannot_be_started_ends_the_run_with_an_error(self):
        # A program the check takes that this system still cannot start: under Wine an x86
        # image that claims no size in memory (SizeOfImage 0), on Linux one without the right
        # to be run, which it takes from the launcher it replaces.
        if WINE:
            self.new.write_bytes(programs.patched(programs.pe_image(), programs.OPTIONAL_HEADER + 56, "<I", 0))
            code = 193
        else:
            self.current.chmod(0o644)
            code = 5
        run = self.update("--x")
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(self.log()[-2:], [
            ("Info", "Update succeeded!"),
            ("Error", f"Could not start the launcher: {self.win(self.current)} with error code {code}.")])

    @unittest.skipIf(WINE, "on POSIX the shell's program for addresses is xdg-open on PATH")
    def test_reinstall_page_that_cannot_be_opened_is_logged(self):
        xdg_open = self.scratch / "bin" / "xdg-open"
        self.env["PATH"] = str(xdg_open.parent)
        url = os.environ["VELTRANE_REINSTALL_URL"]

        def busy():
            # A program open for writing cannot start: ShellExecuteW answers 32, no success.
            return open(xdg_open, "r+b")

        def missing():
            xdg_open.unlink()
            return contextlib.nullcontext()

        for what, code, unusable in (("busy", 32, busy), ("missing", 2, missing)):
            with self.subTest(what), unusable():
                run = self.update("--simulate_COMPLETE_FAILURE", trace=False)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.log()[-2:], [
                    ("Info", "Would exit with error, if this wasn't a simulation..."),
                    ("Error", f"Could not open the reinstall page: {url} with error code {code}.")])


if __name__ == "__main__":
    unittest.main()
