"""Only a program this machine can start replaces the launcher: one end-to-end table of new
versions that are whole files but cannot start here (another machine, a changed signed image,
a script with Windows line ends or without its interpreter, a shared library), each refused
before anything moves, with the old launcher restarted with "--skipUpdate"; and the few that
look alike but start, installed."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import programs
from harness import BUILD, STAND_IN, WINE, WINE_RUN, UpdaterTestCase

# What the kernel would map and jump into as if it were a program.
SHARED_LIBRARY = Path("/usr/lib/x86_64-linux-gnu/libz.so.1")
# The stand-in launcher built as a static PIE: a shared object without an interpreter that
# is a program (not built with the sanitizers).
STATIC_PIE = os.environ.get("VELTRANE_STATIC_PIE_STAND_IN")


def signed_stand_in(digest="sha256"):
    with tempfile.TemporaryDirectory() as keys:
        return programs.signed(STAND_IN.read_bytes(), programs.make_signer(keys), digest)


class NewVersionOutcomes:
    """The two ends a run with a whole new version can take: refused before anything moved,
    or installed."""

    def put_new_version(self, content):
        self.new.write_bytes(content)
        self.new.chmod(0o755)
        for leftover in (self.record, self.log_file, self.outcome_file):
            if leftover.exists():
                leftover.unlink()

    def assert_refused(self, content):
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log()[:3] + [
            ("Error", f"Failed to install update: {self.win(self.new)} with error code 193. "
                      "The previous version stays in place."),
            ("Error", "Update failed!"),
        ])
        self.assert_files(current=self.old_bytes, backup=None, new=content)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a", "--skipUpdate"])
        self.assert_outcome("ROLLED_BACK", "install", 193)

    def assert_installed(self, content):
        run = self.update("--a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assert_log(self.success_log())
        self.assert_files(current=content, backup=None, new=None)
        self.assertEqual(self.restarted_launcher_arguments(), ["--a"])


class StartablePrograms(NewVersionOutcomes, UpdaterTestCase):
    def refused_here(self):
        """(case, content) of every new version this build must refuse."""
        if WINE:
            signed = signed_stand_in()
            table, _ = programs.certificate_table(signed)
            yield "signed, zeroed from the middle of its code on", programs.zeroed_from(signed, len(signed) // 3)
            yield "signed, zeroed from its certificate table on", programs.zeroed_from(signed, table)
            yield "signed, one byte of its code changed", programs.flipped(signed, len(signed) // 3)
            yield "signed, one byte of its headers changed", programs.flipped(signed, 0x10)
            yield "signed, the last byte before its signature changed", programs.flipped(signed, table - 1)
            signed_sha1 = signed_stand_in("sha1")
            yield "signed with SHA-1, one byte of its code changed", programs.flipped(signed_sha1,
                                                                                     len(signed_sha1) // 3)
            yield "a #! script", programs.script()
            return
        yield "an ELF program for aarch64", programs.elf_program(machine=programs.EM_AARCH64)
        yield "a 32-bit ELF program", programs.elf_program(32)
        yield "a big-endian ELF program", programs.elf_program(big_endian=True)
        yield "a #!/bin/sh script with CRLF line ends", programs.script().replace(b"\n", b"\r\n")
        yield "a script naming a missing interpreter", b"#!/nonexistent/sh\nexit 0\n"
        yield "an ELF shared library without an interpreter", programs.elf_program(
            kind=programs.ET_DYN, third=(programs.PT_DYNAMIC, programs.dynamic_section(0)))
        if SHARED_LIBRARY.is_file():
            yield f"{SHARED_LIBRARY.name} with its execute bit", SHARED_LIBRARY.read_bytes()

    def test_a_whole_file_that_cannot_start_here_is_refused_and_the_old_launcher_restarted(self):
        for case, content in self.refused_here():
            with self.subTest(case):
                self.put_new_version(content)
                self.assert_refused(content)
        if not WINE and not SHARED_LIBRARY.is_file():
            self.skipTest(f"no {SHARED_LIBRARY} to try as the new version")

    def installed_here(self):
        """(case, content) of new versions that look like the refused ones but start here."""
        if WINE:
            signed = signed_stand_in()
            yield "signed", signed
            yield "signed with SHA-1", signed_stand_in("sha1")
            yield "signed, its checksum changed, which the signature leaves out", programs.patched(
                signed, programs.checksum_field(signed), "<I", 0x12345678)
            return
        yield "a script whose interpreter takes an argument", \
            rb'#! /usr/bin/env sh' b"\n" rb'printf "%s\000" "$@" >> "$VELTRANE_STAND_IN_RECORD"' b"\n"
        if STATIC_PIE:
            yield "a static position-independent executable", Path(STATIC_PIE).read_bytes()

    def test_what_starts_here_is_installed(self):
        for case, content in self.installed_here():
            with self.subTest(case):
                self.put_new_version(content)
                self.assert_installed(content)
        if not WINE and not STATIC_PIE:
            self.skipTest("no static PIE built to try as the new version")


def thirty_two_bit_prefix():
    """A Wine prefix of a 32-bit Windows: the build's own when it is one (Debian's wine32
    alone makes only those), else one of its own made with WINEARCH=win32 on first use; None
    when Wine makes neither."""
    default = Path(os.environ.get("WINEPREFIX", BUILD / "wineprefix"))
    for prefix, arch in ((default, {}), (BUILD / "wineprefix-win32", {"WINEARCH": "win32"})):
        env = dict(os.environ, WINEPREFIX=str(prefix), **arch)
        started = subprocess.run([str(WINE_RUN), "cmd", "/c", "exit", "0"], env=env, stdin=subprocess.DEVNULL,
                                 capture_output=True)
        registry = prefix / "system.reg"
        if started.returncode == 0 and registry.is_file() and "#arch=win32" in registry.read_text(errors="replace")[:512]:
            return prefix
    return None


@unittest.skipUnless(WINE, "x64 images are Windows' own")
class ThirtyTwoBitWindows(NewVersionOutcomes, UpdaterTestCase):
    def setUp(self):
        prefix = thirty_two_bit_prefix()
        if prefix is None:
            self.skipTest("Wine makes no 32-bit prefix here")
        with mock.patch.dict(os.environ, WINEPREFIX=str(prefix)):
            super().setUp()

    def test_an_x64_image_is_refused_on_a_32_bit_windows(self):
        x64 = programs.pe_image(programs.AMD64)
        self.put_new_version(x64)
        self.assert_refused(x64)
