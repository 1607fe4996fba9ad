"""Volumes of the file systems players install games to, mounted for one test: exFAT and FAT
through FUSE on an image file, as this kernel has no driver of its own for either.

exFAT's FUSE driver, run as root, wants a block device, so its image goes on a loop device;
fusefat mounts the image file itself. Mounting needs root and /dev/fuse; where the machine
does not let it, the test is skipped with the reason. scripts/setup installs the tools.
"""

import errno
import os
import shutil
import subprocess
import unittest
from pathlib import Path

MIB = 1 << 20

# For each kind: the tools it needs, how its image is made, whether it goes on a loop device,
# and how the image (or its loop device) is mounted at a folder.
KINDS = {
    "exFAT": {
        "tools": ("mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"),
        "make": lambda image: ["mkfs.exfat", str(image)],
        "loop": True,
        "mount": lambda device, folder: ["mount.exfat-fuse", str(device), str(folder)],
    },
    "FAT": {
        "tools": ("mkfs.fat", "fusefat", "fusermount"),
        "make": lambda image: ["mkfs.fat", "-F", "32", str(image)],
        "loop": False,
        "mount": lambda device, folder: ["fusefat", "-o", "rw+", str(device), str(folder)],
    },
}


def unavailable(kind):
    """Why a volume of kind cannot be mounted here, or None."""
    if os.geteuid() != 0:
        return "mounting a FUSE volume on an image takes root"
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        return "no /dev/fuse to mount through"
    missing = [tool for tool in KINDS[kind]["tools"] if shutil.which(tool) is None]
    if missing:
        return f"{', '.join(missing)} missing: scripts/setup installs them"
    if KINDS[kind]["loop"] and not Path("/dev/loop-control").exists():
        return "no loop devices for the exFAT image"
    return None


def _run(command, what):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise unittest.SkipTest(f"{what} does not work here: {' '.join(command)}: {result.stderr.strip()}")
    return result.stdout.strip()


class Volume:
    """A FUSE volume of kind, size_mib large, mounted at folder/"volume" from an image in
    folder until unmount()."""

    def __init__(self, kind, size_mib, folder):
        reason = unavailable(kind)
        if reason:
            raise unittest.SkipTest(f"no {kind} volume: {reason}")
        self.kind = kind
        self.image = Path(folder) / f"{kind}.img"
        self.root = Path(folder) / "volume"
        self.device = None
        self.root.mkdir()
        with open(self.image, "wb") as image:
            image.truncate(size_mib * MIB)
        _run(KINDS[kind]["make"](self.image), f"making a {kind} file system")
        try:
            if KINDS[kind]["loop"]:
                self.device = _run(["losetup", "--find", "--show", str(self.image)], "a loop device")
            _run(KINDS[kind]["mount"](self.device or self.image, self.root), f"mounting {kind} through FUSE")
        except unittest.SkipTest:
            self.unmount()
            raise
        if not os.path.ismount(self.root):
            self.unmount()
            raise unittest.SkipTest(f"the {kind} driver returned without a mount at {self.root}")

    def unmount(self):
        if os.path.ismount(self.root):
            # Lazily where a process of the test still has a file open there.
            if subprocess.run(["fusermount", "-u", str(self.root)], capture_output=True).returncode != 0:
                subprocess.run(["fusermount", "-u", "-z", str(self.root)], capture_output=True)
        if self.device:
            subprocess.run(["losetup", "--detach", self.device], capture_output=True)
            self.device = None

    def fill(self, leave_mib):
        """Fills the volume until leave_mib MiB are free. Counted by writing until the volume
        is full, since fusefat reports no free space to statvfs (and answers a full volume's
        write with EPERM)."""
        filler = self.root / "filler"
        chunk = bytes(256 << 10)
        with open(filler, "wb", buffering=0) as out:
            try:
                while True:
                    out.write(chunk)
            except OSError as e:
                if e.errno not in (errno.ENOSPC, errno.EPERM):
                    raise
        os.truncate(filler, max(0, filler.stat().st_size - leave_mib * MIB))
