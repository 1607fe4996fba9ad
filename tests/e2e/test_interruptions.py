"""Updates killed at a random instant, and updaters that run at once on one launcher; each
also with a virus scanner watching the launcher's and the download's folders.

The kills come at instants drawn from a seeded generator; the seed is printed, and setting
VELTRANE_CRASH_SEED to it replays the same instants.
"""

import collections
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import unittest

from harness import STAND_IN, UPDATER, WINE, UpdaterTestCase, other_file_system

LAUNCHER_SIZE = 4 << 20
TRIALS = 100
# A scanner holds each new file for this long, for reading and sharing all but delete, as
# scanners that get in the way of renames do.
SCANNER_MS = 150
SEED = int(os.environ.get("VELTRANE_CRASH_SEED") or random.SystemRandom().randrange(1 << 32))


@unittest.skipIf(WINE, "kills at random instants and racing updaters need our POSIX layer")
class Interruptions(UpdaterTestCase):
    trials = TRIALS

    def setUp(self):
        super().setUp()
        self.new.unlink()

    def watched(self, *folders):
        """Called with the launcher's and the download's folders before the runs begin."""

    def start(self, new):
        return subprocess.Popen(self.command(UPDATER, [self.win(self.current), self.win(new)]), env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def put(self, path, content):
        path.write_bytes(content)
        path.chmod(0o755)

    def games_folder(self):
        return sorted(p.name for p in self.games.iterdir())


class Crashes(Interruptions):
    @classmethod
    def setUpClass(cls):
        print(f"\nkill instants from seed {SEED} (VELTRANE_CRASH_SEED={SEED} replays them)", file=sys.stderr)

    def setUp(self):
        super().setUp()
        self.random = random.Random(f"{SEED} {self.id()}")
        # Real launchers, padded with bytes of their own to the size of the real one (the
        # sanitizers' build is bigger already).
        base = STAND_IN.read_bytes()
        self.old_bytes = base + self.random.randbytes(max(0, LAUNCHER_SIZE - len(base)))
        self.new_bytes = base + self.random.randbytes(max(0, LAUNCHER_SIZE - len(base)))

    def reset(self):
        for path in (self.current, self.backup, self.new):
            if path.exists():
                path.unlink()
        for name in self.games_folder():
            (self.games / name).unlink()
        self.put(self.current, self.old_bytes)
        self.put(self.new, self.new_bytes)

    def complete_run(self, what):
        run = subprocess.run(self.command(UPDATER, [self.win(self.current), self.win(self.new)]), env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, f"{what}: {run.stderr}")
        self.assertEqual(self.current.read_bytes(), self.new_bytes, what)
        left = [name for name in self.games_folder() if name != self.current.name]
        if left:
            # A copy of the killed run that a scanner still held when this run began stays for
            # the next run, with one warning and no retries.
            self.assertTrue(all(name.startswith("~nu") for name in left), f"{what}: {left}")
            self.assertIn("Could not remove what an interrupted run left beside", self.log_file.read_text(), what)

    def run_time(self):
        """The longest of a few whole runs, in seconds."""
        longest = 0
        for i in range(3):
            self.reset()
            started = time.monotonic()
            self.complete_run(f"uninterrupted run {i}")
            longest = max(longest, time.monotonic() - started)
        return longest

    def version(self, path):
        if not path.exists():
            return "none"
        content = path.read_bytes()
        return {self.old_bytes: "old", self.new_bytes: "new"}.get(content, "partial")

    def kill_at_random_instants(self, case):
        self.watched(self.games, self.new.parent)
        duration = self.run_time()
        states = collections.Counter()
        for trial in range(self.trials):
            what = f"{case}, trial {trial}, seed {SEED}"
            self.reset()
            updater = self.start(self.new)
            time.sleep(self.random.uniform(0, duration))
            updater.send_signal(signal.SIGKILL)
            updater.wait()

            installed = self.version(self.current)
            states[f"installed {installed}"] += 1
            self.assertIn(installed, ("old", "new"), f"{what}: no whole launcher at the installed path")
            # The launcher downloads the new version again before it starts the next run.
            if not self.new.exists():
                self.put(self.new, self.new_bytes)
            self.complete_run(f"{what}, the run after the kill")
        print(f"\n{case}: {self.trials} kills over {duration * 1000:.0f} ms runs left {dict(sorted(states.items()))}",
              file=sys.stderr)

    def test_kills_during_an_update_on_one_volume(self):
        self.kill_at_random_instants("one volume")

    def test_kills_during_an_update_from_another_volume(self):
        download = other_file_system(self.games)
        if download is None:
            self.skipTest("no second file system to download to")
        self.addCleanup(shutil.rmtree, download, ignore_errors=True)
        self.new = download / "launcher new.exe"
        self.kill_at_random_instants("across volumes")


class Concurrency(Interruptions):
    across_volumes = True

    def race(self, count):
        """count updaters at once, every other one with its new version on another volume."""
        other = other_file_system(self.games) if self.across_volumes else None
        if other is not None:
            self.addCleanup(shutil.rmtree, other, ignore_errors=True)
        versions = []
        for i in range(count):
            folder = other if other is not None and i % 2 else self.new.parent
            versions.append((folder / f"new {count} {i}.exe", self.old_bytes + f"\0version {count} {i}\0".encode()))
            self.put(*versions[-1])
        self.watched(self.games, self.new.parent, *([other] if other is not None else []))
        updaters = [self.start(path) for path, _ in versions]
        # The launcher's name holds a launcher throughout: every run starts one.
        codes = [u.wait(timeout=120) for u in updaters]
        self.assertEqual(codes, [0] * count)

        self.assertIn(self.current.read_bytes(), [content for _, content in versions])
        self.assertEqual(self.games_folder(), [self.current.name], "no backup, no copy left")
        # A version that was not installed stays where it was downloaded.
        for path, content in versions:
            if path.exists():
                self.assertEqual(path.read_bytes(), content)

    def test_two_updaters_at_once(self):
        self.race(2)

    def test_eight_updaters_at_once(self):
        self.race(8)

    def test_sixteen_updaters_at_once(self):
        self.race(16)


class WithScanner:
    """Runs a test case class's runs with a scanner watching their folders."""

    # Every run waits for the scanner at least once, a second each time.
    trials = TRIALS // 5

    def watched(self, *folders):
        self.watch_folders(folders, SCANNER_MS, share="read,write")


class CrashesWithScanner(WithScanner, Crashes):
    pass


class ConcurrencyWithScanner(WithScanner, Concurrency):
    # For the copies' sake (see CrashesWithScanner), all on one volume.
    across_volumes = False


if __name__ == "__main__":
    unittest.main()
