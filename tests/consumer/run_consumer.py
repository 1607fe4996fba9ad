"""Builds a launcher's project of its own against this tree, one way (add-subdirectory, or
find-package from a stripped install found through CMAKE_PREFIX_PATH), without GoogleTest,
in a debug build, and runs an update cycle with it: natively, or its Windows exe under Wine.
A second build must have nothing to do; the updater beside the launcher must be this tree's
build of it; the restarted launcher reports what the library told it.

    run_consumer.py WAY    (environment: VELTRANE_SOURCE_DIR, VELTRANE_BUILD_DIR,
                            VELTRANE_E2E_MODE native|wine, VELTRANE_TOOLCHAIN_FILE for wine)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(os.environ["VELTRANE_SOURCE_DIR"])
BUILD = Path(os.environ["VELTRANE_BUILD_DIR"])
WINE = os.environ["VELTRANE_E2E_MODE"] == "wine"
EXE = ".exe" if WINE else ""
WINE_RUN = SOURCE / "scripts" / "wine-run"


def run(*command, env=None):
    print("+", " ".join(str(c) for c in command), flush=True)
    subprocess.run([str(c) for c in command], check=True, env=env)


def configure_and_build(way, work):
    """The consumer's build folder, configured as a user would, and built."""
    # A launcher's debug build: the updater it ships is built as ours are all the same.
    cache = ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
             # GoogleTest is not to be looked for at all: finding it is an error.
             "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"]
    if WINE:
        cache.append(f"-DCMAKE_TOOLCHAIN_FILE={os.environ['VELTRANE_TOOLCHAIN_FILE']}")
    if way == "add-subdirectory":
        cache.append(f"-DNATIVEUPDATER_SOURCE_DIR={SOURCE}")
    else:
        prefix = work / "prefix"
        run("cmake", "--install", BUILD, "--prefix", prefix, "--strip")
        check_installed(prefix)
        cache.append(f"-DCMAKE_PREFIX_PATH={prefix}")
    consumer = work / "build"
    run("cmake", "-S", SOURCE / "tests" / "consumer" / way, "-B", consumer, *cache)
    run("cmake", "--build", consumer, "--parallel", "4")
    # Built once, the project has nothing left to do: no stamp, no relink.
    again = subprocess.run(["cmake", "--build", consumer, "--parallel", "4"], check=True, capture_output=True,
                           text=True).stdout
    if "no work to do" not in again:
        sys.exit(f"a build with nothing changed did something:\n{again}")
    check_shipped_updater(way, consumer / "bin", work)
    # The launcher links nothing of the updater's build record (its stamp changes with each
    # commit of ours): only the updater holds it.
    for program, holds in (("consumer-launcher", False), ("minimal-launcher", False), ("NativeUpdater", True)):
        if (b"net.brickfall.launcher.Main" in (consumer / "bin" / f"{program}{EXE}").read_bytes()) != holds:
            sys.exit(f"{program} {'lacks' if holds else 'holds'} the build record")
    return consumer / "bin"


def check_shipped_updater(way, bin_dir, work):
    """The updater beside the launcher is this tree's own build of it, whatever the launcher's
    build type; stripped when installed with --strip and, for Windows, taken as a subproject."""
    strip = "i686-w64-mingw32-strip" if WINE else "strip"
    shipped, ours = bin_dir / f"NativeUpdater{EXE}", BUILD / "bin" / f"NativeUpdater{EXE}"
    sizes = []
    for exe in (shipped, ours):
        stripped = work / f"stripped-{len(sizes)}"
        run(strip, "-o", stripped, exe)
        sizes.append(stripped.stat().st_size)
    print(f"shipped updater: {shipped.stat().st_size:,} B; stripped {sizes[0]:,} B, ours stripped {sizes[1]:,} B",
          flush=True)
    # The same code; only the stamp and the paths it was built from differ.
    if abs(sizes[0] - sizes[1]) > sizes[1] // 100:
        sys.exit("the shipped updater is not built as this tree builds it")
    if (WINE or way == "find-package") and shipped.stat().st_size != sizes[0]:
        sys.exit("the shipped updater is not stripped")


def check_installed(prefix):
    """The install holds the public headers under one folder of the project's name only."""
    include = prefix / "include"
    if sorted(p.name for p in include.iterdir()) != ["veltrane"]:
        sys.exit(f"the install's include folder holds {sorted(p.name for p in include.iterdir())}")
    print("installed:", ", ".join(f"{p.relative_to(prefix)} {p.stat().st_size:,} B"
                                  for p in sorted(prefix.rglob("*")) if p.is_file() and "include" not in p.parts),
          flush=True)


def windows_form(path):
    """A path as our POSIX layer and Wine name it: drive Z: is the POSIX root."""
    return "Z:" + str(path).replace("/", "\\")


def given(path):
    """The text a launcher is given for a path: Windows form under Wine."""
    return windows_form(path) if WINE else str(path)


def main(way):
    work = Path(tempfile.mkdtemp(prefix=f"consumer-{way}-", dir=BUILD))
    try:
        bin_dir = configure_and_build(way, work)
        # The installed launcher and its new version, both the consumer's own program.
        games = work / "games"
        if not WINE:
            # Natively in a folder whose path outgrows MAX_PATH, so that the launcher's own
            # path is read into a grown buffer.
            games = games.joinpath(*["a long folder name"] * 16)
        games.mkdir(parents=True)
        launcher = games / f"launcher{EXE}"
        shutil.copy2(bin_dir / f"consumer-launcher{EXE}", launcher)
        shutil.copy2(bin_dir / f"NativeUpdater{EXE}", games)
        new = games / f"launcher{EXE}.new"
        new_bytes = launcher.read_bytes() + b"\0new version\0"
        new.write_bytes(new_bytes)
        new.chmod(0o755)
        report = work / "report"

        env = dict(os.environ)
        if WINE:
            env.setdefault("WINEPREFIX", str(BUILD / "wineprefix"))
            command = [WINE_RUN, launcher]
        else:
            home, runtime = work / "home", work / "run"
            home.mkdir()
            runtime.mkdir(mode=0o700)
            env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime))
            command = [launcher]
        # Its path while its running file has another name: the one it was started from.
        moved = work / "moved-self"
        run(*command, given(moved), "--moved-self", env=env)
        reported = dict(line.split("=", 1) for line in moved.read_text().splitlines())
        expected = {"self": windows_form(launcher), "nativeSelf": windows_form(launcher) if WINE else str(launcher)}
        if reported != expected:
            sys.exit(f"with its file renamed it reported {reported}, expected {expected}")

        run(*command, given(report), given(new), env=env)

        deadline = time.monotonic() + 60
        while not report.exists() or not report.read_text().endswith("\n") or "newVersion=" not in report.read_text():
            if time.monotonic() > deadline:
                sys.exit(f"the restarted launcher wrote no full report: {report.read_text() if report.exists() else ''}")
            time.sleep(0.05)
        reported = dict(line.split("=", 1) for line in report.read_text().splitlines())
        expected = {
            "self": windows_form(launcher),
            "skipUpdate": "0",
            "logExists": "1",
            "result": "0",       # COMPLETE_SUCCESS
            "failedStep": "0",   # none
            "error": "0",
            "installed": windows_form(launcher),
            "newVersion": given(new),
        }
        if WINE:
            expected["systemSaysSelf"] = "1"
        if reported != expected:
            sys.exit(f"reported {reported}, expected {expected}")
        if launcher.read_bytes() != new_bytes:
            sys.exit("the new version is not in place")
        print("the restarted launcher reported", reported)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
