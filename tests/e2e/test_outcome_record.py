"""The outcome record of a real run as the launcher's library reads it back: the run's own,
never an earlier run's, whatever holds the file."""

import json
import re
import subprocess

from harness import BUILD, EXE, UpdaterTestCase

MINIMAL_LAUNCHER = BUILD / "bin" / f"minimal-launcher{EXE}"
EARLIER = {"format": 1, "result": "COMPLETE_SUCCESS", "failedStep": None, "error": 0, "installed": "C:\\l.exe",
           "newVersion": "C:\\l.exe.new", "backup": "C:\\l.exe.backup", "time": "2020-01-01 00:00:00.0000000"}


class OutcomeRecord(UpdaterTestCase):
    def setUp(self):
        super().setUp()
        self.outcome_file.parent.mkdir(parents=True, exist_ok=True)
        self.earlier = (json.dumps(EARLIER) + "\n").encode()
        self.outcome_file.write_bytes(self.earlier)

    def fail_at_once(self):
        """A new version that is a folder: the run ends ROLLED_BACK without a retry."""
        self.new.unlink()
        self.new.mkdir()
        (self.new / "inside").write_bytes(b"x")

    def what_the_restarted_launcher_reads(self):
        """The README's example launcher, restarted after a failure, tells what its library reads."""
        run = self.run_program(MINIMAL_LAUNCHER, "--skipUpdate")
        return [line for line in run.splitlines() if line.startswith("The update of ")]

    def run_program(self, program, *args):
        result = subprocess.run(self.command(program, args), env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, check=True)
        return result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def test_the_restarted_launcher_reads_its_runs_record(self):
        self.fail_at_once()
        self.assertEqual(self.update().returncode, 0)
        self.assert_outcome("ROLLED_BACK", "install", 336)
        self.assertEqual(self.what_the_restarted_launcher_reads(), [
            f"The update of {self.win(self.current)} ended ROLLED_BACK: step install failed with Windows error 336."])

    def test_a_record_held_during_a_failed_run_is_not_taken_for_its_outcome(self):
        # As a reader holds it: sharing reading and writing, not deletion.
        holder = self.hold_file(self.outcome_file, share="read,write")
        self.fail_at_once()
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.log_file.read_bytes().decode("utf-8")
        warnings = re.findall(r"^\[Warning: [^]]*\] (.*?)\r?$", log, re.M)
        self.assertEqual(len(warnings), 1, log)
        self.assertRegex(warnings[0], r"^Could not record the outcome in [A-Z]:\\.*\\\.brickfall\\updateOutcome\.json: "
                                      r".* \((5|32)\)\.$")
        holder.release()
        self.assertEqual(self.outcome_file.read_bytes(), self.earlier, "the earlier run's record stays")
        self.assertEqual(list(self.outcome_file.parent.glob("*.tmp")), [], "no temporary file is left")
        self.assertEqual(self.what_the_restarted_launcher_reads(), [])

    def test_a_leftover_backup_records_the_cleanups_error(self):
        # The installed launcher runs on past the wait and the whole cleanup: its backup is a
        # running program, which cannot be deleted.
        self.hold_launcher(600000, program=self.current)
        run = self.update()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_outcome("LEFTOVER_BACKUP", "cleanup", 5)  # ERROR_ACCESS_DENIED
