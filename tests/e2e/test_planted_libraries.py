"""The system's libraries come from the system folder only, and one that cannot be loaded
fails the calls into it, not the run.

Windows looks for a library that is not one of its known system libraries first in the
folder of the program, which for the updater may be a downloads or temporary folder that
others can write to. Here copies of the updater and the sealed-log tool run from a folder
holding a recording library under the name of each library that the user-interface, shell,
security and hashing libraries load in turn, with Wine told to prefer such files to its own.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import programs
from harness import BUILD, TIMESTAMP, UPDATER, WINE, UpdaterTestCase

SEALED_LOG = BUILD / "bin" / "sealed-log.exe"
PLANTED = Path(os.environ.get("VELTRANE_PLANTED_LIBRARY", "planted.dll"))
SHELL_EXECUTE_PROBE = Path(os.environ.get("VELTRANE_SHELL_EXECUTE_PROBE", "shell_execute_probe.exe"))
OBJDUMP = os.environ.get("VELTRANE_OBJDUMP", "objdump")

PLANTED_NAMES = ("version", "uxtheme", "dwmapi", "cryptbase", "propsys", "profapi", "userenv", "winmm",
                 "wininet", "urlmon", "iertutil", "shlwapi", "setupapi", "cfgmgr32", "windowscodecs",
                 "comctl32", "sspicli", "msimg32", "dbghelp", "bcrypt", "bcryptprimitives")
# What scripts/wine-run sets when the variable is not set already.
WINE_RUN_OVERRIDES = "mscoree,mshtml=;winebrowser.exe=d"
# Files beside the program first, Wine's own libraries after.
OVERRIDES = ",".join(PLANTED_NAMES) + "=n,b;" + WINE_RUN_OVERRIDES


@unittest.skipUnless(WINE, "only the Windows build has an import table")
class Imports(unittest.TestCase):
    def test_programs_import_only_the_kernel_and_the_c_runtime(self):
        for program in (UPDATER, SEALED_LOG):
            dump = subprocess.run([OBJDUMP, "-p", str(program)], capture_output=True, text=True, check=True).stdout
            names = sorted(name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)$", dump, re.M))
            self.assertEqual(names, ["kernel32.dll", "msvcrt.dll"], program.name)


@unittest.skipUnless(WINE, "the library search order is Windows'")
class PlantedLibraries(UpdaterTestCase):
    def setUp(self):
        super().setUp()
        self.loads = self.scratch / "planted-loads"
        self.env["VELTRANE_PLANTED_RECORD"] = self.win(self.loads)
        self.env["WINEDLLOVERRIDES"] = OVERRIDES
        self.copies = {}

    def command(self, program, args):
        return super().command(self.copies.get(program, program), args)

    def use_copies(self, planted):
        """Runs the programs from a folder of their own, with the planted libraries beside
        them or without."""
        folder = self.scratch / ("planted" if planted else "clean")
        if not folder.exists():
            folder.mkdir()
            if planted:
                for name in PLANTED_NAMES:
                    shutil.copyfile(PLANTED, folder / f"{name}.dll")
        for program in (UPDATER, SEALED_LOG):
            self.copies[program] = Path(shutil.copy2(program, folder))

    def assert_nothing_planted_was_loaded(self):
        loaded = self.loads.read_bytes().decode("utf-16-le").splitlines() if self.loads.exists() else []
        self.assertEqual(loaded, [])

    def update_from(self, planted, *args, restarts):
        """An update run of the copy, from the same files each time: its exit code, log (local
        times left out), message boxes, opened addresses and the restarted launcher's
        arguments."""
        self.use_copies(planted)
        for path in (self.backup, self.record, self.log_file):
            path.unlink(missing_ok=True)
        self.current.write_bytes(self.old_bytes)
        self.new.write_bytes(self.new_bytes)
        run = self.update(*args)
        if planted:
            self.assert_nothing_planted_was_loaded()
        log = [(level, re.sub(TIMESTAMP, "<local time>", text)) for level, text in self.log()]
        if restarts:
            launcher = self.restarted_launcher_arguments()
        else:
            self.assertFalse(self.record.exists(), "no launcher was to be started")
            launcher = None
        return run.returncode, log, self.message_boxes(run), self.opened_addresses(run), launcher

    def assert_run_as_without_planted_libraries(self, *args, restarts=False):
        clean = self.update_from(False, *args, restarts=restarts)
        self.assertEqual(self.update_from(True, *args, restarts=restarts), clean)
        return clean

    def test_real_update(self):
        returncode, log, boxes, _, launcher = self.assert_run_as_without_planted_libraries("--a b", restarts=True)
        self.assertEqual((returncode, boxes, launcher), (0, [], ["--a b"]))
        self.assertEqual(log[-1], ("Info", "Update succeeded!"))
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_signed_update_is_checked_with_the_systems_hashing(self):
        with tempfile.TemporaryDirectory() as keys:
            self.new_bytes = programs.signed(self.new_bytes, programs.make_signer(keys))
        returncode, log, _, _, launcher = self.assert_run_as_without_planted_libraries("--a", restarts=True)
        self.assertEqual((returncode, launcher, log[-1]), (0, ["--a"], ("Info", "Update succeeded!")))
        self.assert_files(current=self.new_bytes, backup=None, new=None)

    def test_failure_with_a_message_box(self):
        _, _, boxes, addresses, _ = self.assert_run_as_without_planted_libraries("--simulate_ROLLED_BACK")
        self.assertEqual((len(boxes), addresses), (1, []))

    def test_reinstall_page(self):
        _, _, boxes, addresses, _ = self.assert_run_as_without_planted_libraries("--simulate_COMPLETE_FAILURE")
        self.assertEqual((len(boxes), len(addresses)), (1, 1))

    def test_sealed_log_draws_random_keys(self):
        for planted in (False, True):
            with self.subTest(planted=planted):
                self.use_copies(planted)
                key = self.scratch / f"secret-{planted}"
                result = subprocess.run(self.command(SEALED_LOG, ["keygen", "--secret-key", self.win(key)]),
                                        env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
                if planted:
                    self.assert_nothing_planted_was_loaded()
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout.decode("ascii"), r"^[0-9a-f]{64}\n$")
                self.assertTrue(key.exists())



@unittest.skipUnless(WINE, "only Wine can be told to refuse a system library")
class UnavailableLibraries(UpdaterTestCase):
    def refuse(self, names):
        self.env["WINEDLLOVERRIDES"] = f"{names}=d;" + WINE_RUN_OVERRIDES

    def test_update_without_the_user_interface_and_shell_libraries(self):
        # No folder for the log, no message box, no reinstall page: the run goes on.
        self.refuse("user32,shell32")
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_files(current=self.new_bytes, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])
        run = self.update("--simulate_COMPLETE_FAILURE")
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_shell_without_its_library_answers_that_it_was_not_found(self):
        # The updater's own run cannot show it: without the shell there is no log folder.
        self.refuse("shell32")
        result = subprocess.run(self.command(SHELL_EXECUTE_PROBE, ["https://example.test/"]), env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
        # SE_ERR_DLLNOTFOUND, with ERROR_MOD_NOT_FOUND as the last error.
        self.assertEqual((result.returncode, result.stdout.split()), (0, [b"32", b"126"]), result.stderr)

    def test_sealing_without_the_random_source(self):
        self.refuse("advapi32")
        result = subprocess.run(self.command(SEALED_LOG, ["seal"]), input=b"text", env=self.env,
                                capture_output=True, timeout=240)
        self.assertEqual((result.returncode, result.stdout), (1, b"[DATA SAVE FAILED]\n"))
        self.assertIn(b"sealing failed", result.stderr)


if __name__ == "__main__":
    unittest.main()
