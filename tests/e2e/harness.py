"""Runs the built updater for real, natively or under Wine, in a scratch folder.

Each test gets a fresh folder with an installed and a new stand-in launcher, its own home
(Linux) or application-data folder (Wine), and ways to read what the run did: the log, the
message boxes it showed, the address it opened and the arguments the restarted launcher got.
"""

import json
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

BUILD = Path(os.environ["VELTRANE_BUILD_DIR"])
WINE = os.environ.get("VELTRANE_E2E_MODE") == "wine"
SOURCE = Path(__file__).resolve().parents[2]
EXE = ".exe" if WINE else ""
# A release check runs these tests on a shipped exe instead of the built one.
UPDATER = Path(os.environ.get("VELTRANE_UPDATER") or BUILD / "bin" / f"NativeUpdater{EXE}")
STAND_IN = BUILD / "bin" / f"stand-in-launcher{EXE}"
FILE_HOLDER = BUILD / "bin" / f"file-holder{EXE}"
WINE_RUN = SOURCE / "scripts" / "wine-run"
CAPTION = "Veltrane native lancher updater"
# Under Wine, the drive letter of another volume's download folder.
OTHER_DRIVE = "y:"
REINSTALL_URL = os.environ["VELTRANE_REINSTALL_URL"]

TIMESTAMP = r"\d{2}-\d{2}-\d{4} \d{2}:\d{2}:\d{2}"
LINE = re.compile(r"^\[(Info|Warning|Error): \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}: "
                  r"NativeUpdaterWin32\.cpp\(\d+\)\] (.*)$")


def wine_text(escaped):
    """Decodes the text of a Wine relay trace argument."""
    out, i = [], 0
    while i < len(escaped):
        c = escaped[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = escaped[i + 1]
        simple = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}
        if n in simple:
            out.append(simple[n])
            i += 2
        else:
            out.append(chr(int(escaped[i + 1:i + 5], 16)))
            i += 5
    # Characters above U+FFFF come as two escaped surrogates.
    return "".join(out).encode("utf-16-le", "surrogatepass").decode("utf-16-le")


class Holder:
    """A program of the test's that holds something: ready exists once it holds it; release()
    makes it let go and waits until it has ended."""

    def __init__(self, scratch, number):
        self.ready = scratch / f"holder-{number}"
        self.release_marker = scratch / f"holder-{number}.release"
        self.process = None

    def release(self):
        self.release_marker.touch()
        self.process.wait(timeout=60)


class Run:
    def __init__(self, returncode, stderr, seconds):
        self.returncode = returncode
        self.stderr = stderr
        self.seconds = seconds


class UpdaterTestCase(unittest.TestCase):
    """One scratch folder per test, with a pair of launchers in a folder whose name has
    spaces and characters outside ASCII."""

    def setUp(self):
        # Wine's trace of a call shows only the first couple of hundred characters of a
        # text, so under Wine the names are short enough for the whole message to show.
        if WINE:
            self.scratch = Path(tempfile.mkdtemp(prefix="v", dir="/tmp"))
            self.games = self.scratch / "ä€𝄞 x"
            self.current = self.games / "L.exe"
            self.new = self.scratch / "d" / "n w.exe"
        else:
            self.scratch = Path(tempfile.mkdtemp(prefix="e2e-", dir=BUILD))
            self.games = self.scratch / "Brick fall ä€𝄞"
            self.current = self.games / "launcher.exe"
            self.new = self.scratch / "download" / "launcher new.exe"
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.games.mkdir()
        self.new.parent.mkdir()
        self.backup = self.current.with_name(self.current.name + ".backup")
        self.old_bytes = STAND_IN.read_bytes()
        self.new_bytes = self.old_bytes + b"\0new version marker\0"
        self.current.write_bytes(self.old_bytes)
        self.new.write_bytes(self.new_bytes)
        for f in (self.current, self.new):
            f.chmod(0o755)
        self.record = self.scratch / "launcher-arguments"
        self.opened = self.scratch / "opened-addresses"
        self.env = dict(os.environ)
        self.env["VELTRANE_STAND_IN_RECORD"] = self.win(self.record)
        # The desktop's program for addresses, natively and behind Wine's browser: it only
        # notes the address.
        bin_dir = self.scratch / "bin"
        bin_dir.mkdir()
        fake = bin_dir / "xdg-open"
        fake.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        fake.chmod(0o755)
        self.env["PATH"] = f"{bin_dir}:{os.environ['PATH']}"
        if WINE:
            self.prefix = Path(self.env.get("WINEPREFIX", BUILD / "wineprefix"))
            self.env["WINEPREFIX"] = str(self.prefix)
            self.env["WINEDEBUG"] = "-all"
            # Wine's browser on, so that opening the reinstall page works as on Windows.
            self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
            self.wine_setup()
            self.app_data = self.roaming()
        else:
            home = self.scratch / "home"
            home.mkdir()
            runtime = self.scratch / "run"
            runtime.mkdir(mode=0o700)
            self.env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime))
            self.app_data = home
        self.log_file = self.app_data / ".brickfall" / "updateLog.txt"
        self.outcome_file = self.app_data / ".brickfall" / "updateOutcome.json"
        for left in (self.log_file, self.outcome_file):
            if left.exists():
                left.unlink()
        self.holders = []
        self.addCleanup(self.stop_holders)

    # --- Wine ---------------------------------------------------------------------------

    def wine_setup(self):
        subprocess.run([str(WINE_RUN), "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude",
                        "/t", "REG_SZ", "/d", "user32.MessageBoxW;shell32.ShellExecuteW", "/f"],
                       env=self.env, check=True, capture_output=True)

    def roaming(self):
        users = self.prefix / "drive_c" / "users"
        for user in sorted(users.iterdir()):
            roaming = user / "AppData" / "Roaming"
            if user.name != "Public" and roaming.is_dir():
                return roaming
        raise AssertionError(f"no roaming application-data folder under {users}")

    # --- running ------------------------------------------------------------------------

    def win(self, path):
        """The text the updater is given for a path: Windows form under Wine, on drive Y: for
        the other volume's download folder."""
        if WINE and Path(path).parent == getattr(self, "download", None):
            return f"{OTHER_DRIVE.upper()}\\{Path(path).name}"
        return "Z:" + str(path).replace("/", "\\") if WINE else str(path)

    def download_to_another_volume(self):
        """Moves the new version to another file system (under Wine, a drive of its own, Y:)
        and returns its folder; skips the test where there is none."""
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
            drive = self.prefix / "dosdevices" / OTHER_DRIVE
            if drive.is_symlink():
                drive.unlink()  # left by a run that was stopped
            drive.symlink_to(self.download)
            self.addCleanup(drive.unlink)
        return self.download

    def command(self, program, args):
        base = [str(WINE_RUN), str(program)] if WINE else [str(program)]
        return base + list(args)  # text, or bytes for arguments that are not UTF-8

    def run_updater(self, *args, trace=False, timeout=240):
        env = dict(self.env)
        if WINE and trace:
            env["WINEDEBUG"] = "+relay"
        started = time.monotonic()
        result = subprocess.run(self.command(UPDATER, args), env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        return Run(result.returncode, result.stderr.decode("utf-8", "replace"), time.monotonic() - started)

    def update(self, *extra, trace=True, **kwargs):
        return self.run_updater(self.win(self.current), self.win(self.new), *extra, trace=trace, **kwargs)

    def hold_launcher(self, milliseconds=None, program=STAND_IN, args=()):
        """Starts a stand-in launcher (program, a copy of it) with args that holds the
        launcher's name for a while or, without milliseconds, until release(), and returns
        once it holds it. Its arguments, and those of a launcher it restarts, are recorded in
        the holder's ready file."""
        holder = Holder(self.scratch, len(self.holders))
        env = dict(self.env)
        # The stand-in records its arguments right after it has claimed the name.
        env["VELTRANE_STAND_IN_RECORD"] = self.win(holder.ready)
        hold = f"--hold-ms={milliseconds}" if milliseconds is not None else f"--hold-until={self.win(holder.release_marker)}"
        return self.start_holder(holder, program, [hold, *args], "the holding launcher to start", env)

    def hold_file(self, path, share="none", access="read"):
        """Starts a program that keeps path open with the given access and share mode
        (comma-separated read, write and delete, or none) until release(), and returns once it
        has it open."""
        holder = Holder(self.scratch, len(self.holders))
        args = [f"--access={access}", f"--share={share}", f"--until={self.win(holder.release_marker)}",
                f"--ready={self.win(holder.ready)}", "hold", self.win(path)]
        return self.start_holder(holder, FILE_HOLDER, args, f"{path} to be held open")

    def watch_folders(self, folders, milliseconds, share="read,write", access="read"):
        """Starts a scanner that holds each file that appears or changes in the folders for a
        while, with the given access and share mode, and returns once it watches them."""
        holder = Holder(self.scratch, len(self.holders))
        args = [f"--access={access}", f"--share={share}", f"--ms={milliseconds}", f"--ready={self.win(holder.ready)}",
                "watch", *(self.win(folder) for folder in folders)]
        return self.start_holder(holder, FILE_HOLDER, args, "the scanner to start")

    def start_holder(self, holder, program, args, what, env=None):
        holder.process = subprocess.Popen(self.command(program, args), env=env or self.env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.holders.append(holder)
        self.wait_for(lambda: holder.ready.exists() or holder.process.poll() is not None, what)
        self.assertTrue(holder.ready.exists(), f"{what}: the holder ended with {holder.process.returncode}")
        return holder

    def stop_holders(self):
        for holder in self.holders:
            holder.process.kill()
            holder.process.wait()

    def update_releasing(self, holder, when, *extra, interval=0.05):
        """Runs the updater on the test's pair of launchers while holder holds on, and
        releases it once the log so far satisfies when (a test of its lines as (level, text)
        pairs), or once the run has ended; returns the run."""
        errors = self.scratch / f"updater-stderr-{len(self.holders)}"
        started = time.monotonic()
        with errors.open("wb") as stderr:
            updater = subprocess.Popen(self.command(UPDATER, [self.win(self.current), self.win(self.new), *extra]),
                                       env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=stderr)
        self.addCleanup(updater.wait)
        self.addCleanup(updater.kill)
        self.wait_for(lambda: updater.poll() is not None or when(self.log_so_far()), "the run to reach the holder",
                      interval=interval)
        holder.release()
        updater.wait(timeout=240)
        return Run(updater.returncode, errors.read_bytes().decode("utf-8", "replace"), time.monotonic() - started)

    def log_so_far(self):
        """The whole lines of the log the run is writing, as (level, text) pairs."""
        try:
            text = self.log_file.read_bytes().decode("utf-8", "replace")
        except FileNotFoundError:
            return []
        matches = (LINE.match(line.rstrip("\r")) for line in text.split("\n")[:-1])
        return [(m.group(1), m.group(2)) for m in matches if m is not None]

    def wait_for(self, condition, what, timeout=60, interval=0.05):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}")
            time.sleep(interval)

    # --- what the run did ---------------------------------------------------------------

    def log(self):
        """The log as (level, text) pairs; every line must have the full prefix."""
        text = self.log_file.read_bytes().decode("utf-8")
        lines = text.split("\n")
        self.assertEqual(lines[-1], "", "the log ends with a newline")
        pairs = []
        for line in lines[:-1]:
            if WINE:
                self.assertTrue(line.endswith("\r"), "text mode writes CR LF on Windows")
                line = line[:-1]
            m = LINE.match(line)
            self.assertIsNotNone(m, line)
            pairs.append((m.group(1), m.group(2)))
        return pairs

    def assert_outcome(self, result, failed_step, error):
        """The outcome record a real run leaves beside the log, read as any JSON reader
        would."""
        record = json.loads(self.outcome_file.read_bytes().decode("utf-8"))
        self.assertRegex(record.pop("time"), r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}$")
        self.assertEqual(record, {"format": 1, "result": result, "failedStep": failed_step, "error": error,
                                  "installed": self.win(self.current), "newVersion": self.win(self.new),
                                  "backup": self.win(self.backup)})
        self.assertEqual(list(self.outcome_file.parent.glob("*.tmp")), [], "no temporary file is left")

    def assert_log(self, expected, actual=None):
        """Compares the whole log (or the lines given of it); the start line is matched as a
        pattern."""
        actual = self.log() if actual is None else actual
        self.assertEqual(len(actual), len(expected), "\n".join(f"{l}: {t}" for l, t in actual))
        for (level, text), (want_level, want) in zip(actual, expected):
            self.assertEqual(level, want_level, text)
            if isinstance(want, re.Pattern):
                self.assertRegex(text, want)
            else:
                self.assertEqual(text, want)

    def start_line(self):
        return ("Info", re.compile("^" + TIMESTAMP + re.escape(
            f" - going to update {self.win(self.current)} using {self.win(self.new)}") + "$"))

    def success_log(self, closed="Launcher is definitely closed."):
        """The whole log of an update whose every step succeeds at once."""
        b, c, n = self.win(self.backup), self.win(self.current), self.win(self.new)
        return [
            self.start_line(),
            ("Info", closed),
            ("Info", "Backing up previous version of the launcher..."),
            ("Info", f"Previous version has been backed up as {b}."),
            ("Info", "Installing new version of the launcher..."),
            ("Info", f"Moved {n} to {c} successfully."),
            ("Info", f"Removing backup file {b}"),
            ("Info", f"Removed backup {b} successfully."),
            ("Info", "Update succeeded!"),
        ]

    @staticmethod
    def retry_lines(code, attempts=30):
        """The lines of a file operation that fails on every one of its attempts: code is the
        Windows error, or a pattern of it where the run does not fix one."""
        if isinstance(code, int):
            return [("Error", f"{code}, going for attempt {attempt}...") for attempt in range(2, attempts + 1)]
        return [("Error", re.compile(f"^{code}, going for attempt {attempt}\\.\\.\\.$"))
                for attempt in range(2, attempts + 1)]

    def message_boxes(self, run):
        """(caption, text, style) of every message box the run showed."""
        if WINE:
            call = re.compile(r'Call user32\.MessageBoxW\(00000000,[0-9a-f]+ L"((?:[^"\\]|\\.)*)",'
                              r'[0-9a-f]+ L"((?:[^"\\]|\\.)*)",([0-9a-f]+)\)')
            return [(wine_text(c), wine_text(t), int(s, 16)) for t, c, s in call.findall(run.stderr)]
        boxes = re.findall(r"^(.*)\n((?:.*\n)*?)\[OK\]$", run.stderr, re.M)
        return [(caption, text[:-1], 0) for caption, text in boxes]

    def opened_addresses(self, run):
        if WINE:
            call = re.compile(r'Call shell32\.ShellExecuteW\(00000000,00000000,[0-9a-f]+ L"((?:[^"\\]|\\.)*)",'
                              r'00000000,00000000,00000005\)')
            return [wine_text(a) for a in call.findall(run.stderr)]
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def restarted_launcher_arguments(self):
        self.wait_for(self.record.exists, "the restarted launcher")
        # The launcher appends all its arguments in one write once it runs.
        return self.record.read_bytes().decode("utf-8").split("\0")[:-1]

    def assert_files(self, current, backup, new):
        """Each of the three paths: its bytes, or None for absent."""
        for path, want in ((self.current, current), (self.backup, backup), (self.new, new)):
            if want is None:
                self.assertFalse(path.exists(), f"{path} should be absent")
            else:
                self.assertEqual(path.read_bytes(), want, f"{path}")


def other_file_system(near):
    """A new folder on another file system than near (/dev/shm), or None."""
    other = Path("/dev/shm")
    if not other.is_dir() or other.stat().st_dev == near.stat().st_dev:
        return None
    return Path(tempfile.mkdtemp(prefix="e2e-", dir=other))


def exit_code(value):
    """The exit status the host sees for a program's return value, natively and under Wine."""
    return value & 0xFF
