"""Every state a power cut can leave during one update, built from the update's own calls.

The launcher's download and then the update run with tests/crash's recorder preloaded, which
writes down each call that changes the launcher's folder or the download's. From a snapshot
taken before the download and those calls, crash_states.py builds every state that a crash
after any call can leave under a weak persistence model (its header says which). Each state
is made in folders of its own and must hold a whole launcher at the installed path, the old
one or the new one, never a part of one and never nothing (a run that starts from only the
backup must keep a whole launcher there or at the installed path), and the earlier run's
outcome record or this run's, whole (the log beside it is not watched); and the next run there,
with the download put back as the launcher would, must end with the new launcher at the
installed path and nothing else beside it. Besides updates that succeed, the calls of both
kinds of rollback are covered: one that finds the old version in place and one that moves
the backup back. A state that fails is reported with the call the crash came after and the
calls it lost.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from crash_states import State, Snapshot, crash_states, read_record
from harness import UPDATER, WINE, UpdaterTestCase, other_file_system

RECORDER = os.environ.get("VELTRANE_CRASH_RECORDER")
RUNS_AT_ONCE = min(8, os.cpu_count() or 1)

# The launcher writes its download in one go and does not sync it.
DOWNLOAD = """
import os, sys
data = open(sys.argv[1], "rb").read()
fd = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
while data:
    data = data[os.write(fd, data):]
os.fchmod(fd, 0o755)
os.close(fd)
"""


@unittest.skipIf(WINE, "the calls are recorded in our POSIX layer's process")
@unittest.skipUnless(RECORDER, "the call recorder is not built with the sanitizers")
class CrashStates(UpdaterTestCase):
    check_outcome_record = False

    def setUp(self):
        super().setUp()
        self.new.unlink()

    def test_every_crash_during_an_update_on_one_volume(self):
        self.check_every_crash_state("one volume")

    def test_every_crash_during_an_update_from_another_file_system(self):
        download = other_file_system(self.games)
        if download is None:
            self.skipTest("no second file system to download to")
        self.addCleanup(shutil.rmtree, download, ignore_errors=True)
        self.new = download / "launcher new.exe"
        self.check_every_crash_state("from another file system")

    def test_every_crash_during_an_update_leaves_one_outcome_record_whole(self):
        self.check_outcome_record = True
        self.check_every_crash_state("the outcome record")

    def test_every_crash_during_a_rollback_that_finds_the_old_version_in_place(self):
        # A program holds the launcher open, sharing everything: no file that is open is
        # replaced, so every install attempt fails.
        self.hold_file(self.current, share="read,write,delete")
        self.check_every_crash_state("a rollback in place", installed=self.old_bytes)

    def test_every_crash_during_a_rollback_that_moves_the_backup_back(self):
        # A run stopped between its two renames, and the new version is gone: the next run
        # moves the backup back.
        self.current.rename(self.backup)
        self.check_every_crash_state("a rollback moving the backup back", download=False, installed=self.old_bytes)

    def check_every_crash_state(self, case, download=True, installed=None):
        """Records the download (unless not download) and the update, whose run must leave
        installed (else the new launcher) at the installed path, and checks every state."""
        self.backup = Path(os.path.realpath(self.games)) / self.backup.name
        self.launcher_in_place = self.current.exists()
        self.current = Path(os.path.realpath(self.games)) / self.current.name
        self.new = Path(os.path.realpath(self.new.parent)) / self.new.name
        # An earlier run's outcome record, which the run replaces; its log, never synced, is
        # not watched.
        self.outcome_file.parent.mkdir(parents=True, exist_ok=True)
        self.outcome_file = Path(os.path.realpath(self.outcome_file.parent)) / self.outcome_file.name
        self.earlier_outcome = b'{"format": 1, "result": "COMPLETE_SUCCESS", "an earlier run": true}'
        self.outcome_file.write_bytes(self.earlier_outcome)
        self.ignored = [str(self.outcome_file.parent / self.log_file.name)]
        self.roots = sorted({str(self.current.parent), str(self.new.parent), str(self.outcome_file.parent)})
        snapshot = Snapshot(self.roots, self.ignored)
        operations = self.recorded_update(snapshot, download, self.new_bytes if installed is None else installed)

        started = time.monotonic()
        states, built = crash_states(snapshot, operations)
        # The next runs side by side: one that retries waits out its pauses.
        with ThreadPoolExecutor(max_workers=RUNS_AT_ONCE) as pool:
            checked = list(pool.map(self.problems, range(len(states)), [state for state, _ in states.values()]))
        without = sum(1 for state, _ in states.values()
                      if self.version(state.content(str(self.current))) not in ("the old launcher", "the new launcher"))
        print(f"\n{case}: {len(operations)} calls, {built} crash states built, {len(states)} different, "
              f"{without} without a whole launcher at the installed path, each checked with a run, "
              f"in {time.monotonic() - started:.1f} s", file=sys.stderr)

        # Of the states with one problem after one call, the one that lost the fewest calls.
        failures = {}
        for (_, point), problems in zip(states.values(), checked):
            for problem in problems:
                seen = failures.setdefault((point.after, problem), [point, 0])
                seen[1] += 1
                if len(point.lost) < len(seen[0].lost):
                    seen[0] = point
        report = []
        for (after, problem), (point, count) in sorted(failures.items()):
            last = operations[after - 1].describe(self.name) if after else "before the first call"
            lost = "".join(f"\n    {op.describe(self.name)}" for op in point.lost) or " nothing"
            report.append(f"{problem}: {count} states after call {after} of {len(operations)} ({last}); "
                          f"of those, the one that lost fewest calls lost:{lost}")
        self.assertEqual(report, [], "\n" + "\n".join(report))

    def recorded_update(self, snapshot, download, installed):
        """Downloads the new version (if download) and updates, recording both, and answers
        their calls."""
        record = self.scratch / "calls"
        env = dict(self.env, LD_PRELOAD=RECORDER, VELTRANE_CRASH_RECORD=str(record),
                   VELTRANE_CRASH_ROOTS=":".join(self.roots))
        if download:
            source = self.scratch / "new version"
            source.write_bytes(self.new_bytes)
            subprocess.run([sys.executable, "-I", "-B", "-c", DOWNLOAD, str(source), str(self.new)], env=env,
                           check=True, timeout=60)
        run = subprocess.run(self.command(UPDATER, [self.win(self.current), self.win(self.new)]), env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.current.read_bytes(), installed)
        self.outcome = self.outcome_file.read_bytes()

        operations = read_record(record, snapshot)
        replayed = State(snapshot, operations)
        for op in operations:
            replayed.apply(op)
        self.assertEqual(replayed.key(), State(Snapshot(self.roots, self.ignored), []).key(),
                         "the record, replayed, does not give what the run left: a call went unseen")
        return operations

    def name(self, path):
        """A watched path in words: its root's name and the rest."""
        for root in self.roots:
            if path == root or path.startswith(root + "/"):
                return os.path.join(os.path.basename(root), os.path.relpath(path, root))
        return path

    def problems(self, number, state):
        """What is wrong with a state, and with the next run's outcome on it."""
        # Each watched folder is rebuilt beside itself, on its own file system, and the run
        # gets a home and named objects of its own.
        places = [Path(f"{root} state {number}") for root in self.roots]
        try:
            return self.check(state, places, self.scratch / "runs" / str(number))
        finally:
            for place in places:
                shutil.rmtree(place, ignore_errors=True)

    def check(self, state, places, run_folder):
        def where(path):
            for root, place in zip(self.roots, places):
                if path == root or path.startswith(root + "/"):
                    return place / "watched" / os.path.relpath(path, root)
            raise AssertionError(f"{path} is not watched")

        state.materialize(where)
        problems = []
        installed = self.version(state.content(str(self.current)))
        if installed == "a part":
            problems.append("a part of a launcher at the installed path")
        if installed == "nothing" and (self.launcher_in_place or self.version(state.content(str(self.backup))) not in (
                "the old launcher", "the new launcher")):
            problems.append("no launcher at the installed path" if self.launcher_in_place
                            else "no whole launcher at the installed path or the backup")
        if self.check_outcome_record and state.content(str(self.outcome_file)) not in (self.earlier_outcome,
                                                                                       self.outcome):
            problems.append("neither the earlier run's outcome record nor this one's, whole")
        current, new = where(str(self.current)), where(str(self.new))
        new.write_bytes(self.new_bytes)
        new.chmod(0o755)
        (run_folder / "home").mkdir(parents=True)
        (run_folder / "run").mkdir(mode=0o700)
        env = dict(self.env, HOME=str(run_folder / "home"), XDG_RUNTIME_DIR=str(run_folder / "run"),
                   VELTRANE_STAND_IN_RECORD=str(run_folder / "launcher-arguments"))
        subprocess.run(self.command(UPDATER, [self.win(current), self.win(new)]), env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        after = self.version(current.read_bytes() if current.exists() else None)
        if after != "the new launcher":
            problems.append(f"the next run leaves {after} at the installed path, where the crash left "
                            f"{installed}")
        others = sorted(p.name for p in current.parent.iterdir() if p.name != current.name)
        if others:
            problems.append(f"the next run leaves {others} beside the launcher")
        return problems

    def version(self, content):
        if content is None:
            return "nothing"
        return {self.old_bytes: "the old launcher", self.new_bytes: "the new launcher"}.get(content, "a part")


if __name__ == "__main__":
    unittest.main()
