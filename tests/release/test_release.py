"""scripts/release for real: two clones of this commit in folders of different names,
released with the same SOURCE_DATE_EPOCH, and a signed release of one of them.

Needs the win32 build (VELTRANE_BUILD_DIR) for its stand-in launcher and Wine prefix, and
this checkout's git history for the clones.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

BUILD = Path(os.environ["VELTRANE_BUILD_DIR"])
SOURCE = Path(__file__).resolve().parents[2]
E2E = SOURCE / "tests" / "e2e"
PROGRAMS = ("NativeUpdater", "sealed-log")
SHIPPED = sorted([f"{p}.exe" for p in PROGRAMS] + [f"{p}.exe.debug" for p in PROGRAMS]
                 + ["build-info.json", "SHA256SUMS"])
EPOCH = "1700000000"  # 2023-11-14T22:13:20Z
# Above 65535, so that the version resource has to spread it over two fields.
BUILD_NUMBER = "70000"
SETTINGS = ("VELTRANE_BUILD_NUMBER", "VELTRANE_REINSTALL_URL", "VELTRANE_LAUNCHER_MANIFEST_URL",
            "VELTRANE_RECIPIENT_PUBLIC_KEY", "VELTRANE_SEAL_CONTEXT")


def git(*args, cwd=SOURCE):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


def release_environment():
    env = {k: v for k, v in os.environ.items() if k not in SETTINGS}
    env.update(SOURCE_DATE_EPOCH=EPOCH, VELTRANE_BUILD_NUMBER=BUILD_NUMBER)
    return env


def release(checkout, out, *args):
    return subprocess.run([str(checkout / "scripts" / "release"), str(out), *args], env=release_environment(),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


def section_bytes(file, section):
    """The contents of one section, from objdump's hexadecimal listing."""
    listing = subprocess.run(["i686-w64-mingw32-objdump", "-s", "-j", section, str(file)], check=True,
                             capture_output=True, text=True).stdout
    rows = listing.split(f"Contents of section {section}:\n")[1].splitlines()
    # Each row: address, up to four groups of hexadecimal digits, then the text column.
    return bytes.fromhex("".join("".join(row[1:].split("  ")[0].split()[1:]) for row in rows))


def symbol_count(file):
    """How many symbols the COFF header says the file's symbol table holds. (A file without
    symbols still points to where the table would be: the long section names' string table
    follows it.)"""
    data = file.read_bytes()
    header = int.from_bytes(data[0x3C:0x40], "little")
    if data[header:header + 4] != b"PE\0\0":
        raise AssertionError(f"{file.name} is not a PE file")
    # After the signature: machine, section count, time stamp, the table's place, its count.
    return int.from_bytes(data[header + 16:header + 20], "little")


def sections(file):
    return subprocess.run(["i686-w64-mingw32-objdump", "-h", str(file)], check=True, capture_output=True,
                          text=True).stdout


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        try:
            cls.commit = git("rev-parse", "HEAD")
        except (subprocess.CalledProcessError, FileNotFoundError):
            raise unittest.SkipTest("not a git checkout: no commit to clone")
        cls.scratch = Path(tempfile.mkdtemp(prefix="release-", dir=BUILD))
        cls.checkouts = [cls.scratch / "a", cls.scratch / "another-checkout"]
        cls.outs = [cls.scratch / "out-a", cls.scratch / "out-another"]
        try:
            for checkout, out in zip(cls.checkouts, cls.outs):
                git("clone", "-q", "--shared", "--no-checkout", str(SOURCE), str(checkout))
                git("checkout", "-q", "--detach", cls.commit, cwd=checkout)
                result = release(checkout, out)
                if result.returncode != 0:
                    raise AssertionError(f"release of {checkout} failed:\n{result.stderr}")
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_two_checkouts_release_the_same_bytes(self):
        first, second = self.outs
        self.assertEqual(sorted(f.name for f in first.iterdir()), SHIPPED)
        self.assertEqual(sorted(f.name for f in second.iterdir()), SHIPPED)
        for name in SHIPPED:
            self.assertEqual((first / name).read_bytes(), (second / name).read_bytes(), name)

    def test_no_path_of_the_build_machine(self):
        paths = {str(SOURCE), str(BUILD), *map(str, self.checkouts)}
        if os.environ.get("HOME", "/") != "/":
            paths.add(os.environ["HOME"])
        for name in SHIPPED:
            data = (self.outs[0] / name).read_bytes()
            for path in paths:
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(path.encode(encoding), data, f"{name} holds {path}")

    def test_build_information_and_checksums(self):
        out = self.outs[0]
        info = json.loads((out / "build-info.json").read_text())
        self.assertEqual(info["buildNumber"], BUILD_NUMBER)
        self.assertEqual(info["buildTime"], "2023-11-14T22:13:20Z")
        self.assertEqual(info["commitId"], self.commit)
        self.assertEqual(sorted(info), sorted(["buildNumber", "buildTime", "commitId", "launcherManifestUrl",
                                               "reinstallUrl", "recipientPublicKey", "sealContext"]))
        self.assertRegex(info["recipientPublicKey"], "^[0-9a-f]{64}$")
        self.assertEqual(len(info["sealContext"]), 8)
        sums = (out / "SHA256SUMS").read_text().splitlines()
        self.assertEqual(sorted(line.split("  ")[1] for line in sums), [n for n in SHIPPED if n != "SHA256SUMS"])
        subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=out, check=True, capture_output=True)

    def test_exes_are_stripped_and_linked_to_their_debug_information(self):
        out = self.outs[0]
        for program in PROGRAMS:
            exe, debug = out / f"{program}.exe", out / f"{program}.exe.debug"
            self.assertNotIn(".debug_", sections(exe), exe.name)
            self.assertEqual(symbol_count(exe), 0, exe.name)
            self.assertIn(".debug_info", sections(debug), debug.name)
            self.assertGreater(symbol_count(debug), 0, debug.name)
            data = section_bytes(exe, ".gnu_debuglink")
            # The file name, NUL-padded to four bytes, then the CRC-32 of the debug file.
            name, crc = data[:-4].rstrip(b"\0"), int.from_bytes(data[-4:], "little")
            self.assertEqual(name, debug.name.encode())
            self.assertEqual(crc, zlib.crc32(debug.read_bytes()))

    def test_no_thread_control_in_the_import_table(self):
        for program in PROGRAMS:
            imports = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(self.outs[0] / f"{program}.exe")],
                                     check=True, capture_output=True, text=True).stdout
            self.assertIn("GetLastError", imports)  # the table was read
            for call in ("SetThreadContext", "GetThreadContext", "SuspendThread", "SetSystemTime"):
                self.assertNotIn(call, imports, program)

    def test_version_resource_spreads_a_large_build_number(self):
        for program in PROGRAMS:
            rc = subprocess.run(["i686-w64-mingw32-windres", "-i", str(self.outs[0] / f"{program}.exe"),
                                 "-O", "rc"], check=True, capture_output=True, text=True).stdout
            # 70000 = 1 * 65536 + 4464
            self.assertIn("FILEVERSION 1, 0, 1, 4464", rc)
            self.assertIn("PRODUCTVERSION 1, 0, 1, 4464", rc)
            self.assertIn('VALUE "FileVersion", "1.0.1.4464"', rc)

    def test_a_failed_step_leaves_nothing_behind(self):
        bad = self.scratch / "not-a-certificate.pem"
        bad.write_text("not a certificate\n")
        out = self.scratch / "out-failed"
        result = release(self.checkouts[0], out, "--sign", str(bad), str(bad))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("release: signing NativeUpdater.exe failed", result.stderr)
        self.assertFalse(out.exists())
        self.assertEqual([f.name for f in self.scratch.iterdir() if f.name.startswith(".")], [])

        taken = self.scratch / "out-taken"
        taken.mkdir()
        (taken / "keep").write_text("mine")
        result = release(self.checkouts[0], taken)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("already exists", result.stderr)
        self.assertEqual([f.name for f in taken.iterdir()], ["keep"])

    def test_signed_release(self):
        pki = self.scratch / "pki"
        pki.mkdir()
        make_code_signing_certificate(pki)
        out = self.scratch / "out-signed"
        result = release(self.checkouts[0], out, "--sign", str(pki / "signer.pem"), str(pki / "signer.key"))
        self.assertEqual(result.returncode, 0, result.stderr)
        subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=out, check=True, capture_output=True)
        for program in PROGRAMS:
            exe = out / f"{program}.exe"
            self.assertEqual(verify(exe, pki / "ca.pem").returncode, 0, verify(exe, pki / "ca.pem").stdout)
            tampered = self.scratch / f"tampered-{program}.exe"
            data = bytearray(exe.read_bytes())
            data[len(data) // 2] ^= 0x01
            tampered.write_bytes(data)
            self.assertNotEqual(verify(tampered, pki / "ca.pem").returncode, 0, f"{program}: one changed byte")

        # The signed exe still does a real update.
        env = dict(os.environ, VELTRANE_UPDATER=str(out / "NativeUpdater.exe"), VELTRANE_E2E_MODE="wine",
                   WINEPREFIX=str(self.scratch / "wineprefix"))
        run = subprocess.run([sys.executable, "-B", "-m", "unittest", "-v",
                              "test_update_run.SuccessfulUpdate.test_real_update_replaces_the_launcher_and_restarts_it"],
                             cwd=E2E, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("OK", run.stderr)


def make_code_signing_certificate(folder):
    """A throwaway CA, and a code-signing certificate and key it issued."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Throwaway test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr",
            "-subj", "/CN=Throwaway test signer")
    (folder / "signer.ext").write_text("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                       "extendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "signer.pem", "-days", "2", "-extfile", "signer.ext")


def verify(exe, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(exe)],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


if __name__ == "__main__":
    unittest.main()
