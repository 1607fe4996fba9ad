"""What a power cut can leave of a run whose file-system calls were recorded.

The record comes from tests/crash/FileCallRecorder.cpp, preloaded into the run: one line a
call that changed something under the folders watched. A state is the snapshot of those
folders taken before the run with some of the recorded operations applied, in their order.

The persistence model is a weak one, after ALICE (Pillai et al., OSDI 2014):
- A crash can come after any operation. Of those before it, each may have reached the disk
  or not, independently, unless it was made durable before the crash:
  - a file's data operations (write, truncate, chmod) by a later fsync or fdatasync of that
    file;
  - an entry operation (create, link, unlink, rename, mkdir, rmdir) by a later fsync of each
    folder whose entries it changes (a rename between folders needs both);
  - anything by a later sync.
  An fsync of a file does not make its name durable, nor a folder's fsync the data of the
  files in it.
- Each operation reaches the disk whole or not at all: a rename is atomic, and so is one
  write call (a torn write would leave a part of the file, as a lost write does already).
- Entry operations name the file they act on, so a kept rename puts the file it moved at
  the new name even when an earlier operation on that file was lost.
Every subset of the operations not yet durable at each crash point is built; the number of
those operations at any point is bounded (MAX_LOOSE), since the states double with each.
"""

import hashlib
import os
import stat
from dataclasses import dataclass
from pathlib import Path
from urllib.parse import unquote_to_bytes

# An update makes a dozen changes and syncs as it goes: at most a handful are loose at once.
MAX_LOOSE = 16

DATA_KINDS = {"write", "truncate", "chmod"}
SYNC_KINDS = {"fsync", "fsyncdir", "sync"}


@dataclass(frozen=True)
class Operation:
    """One recorded call. file is the model's name for the file it acts on: its device and
    inode, and for a file made during the run a count as well, since a number can return."""
    index: int
    kind: str
    path: str = ""
    new_path: str = ""
    file: str = ""
    offset: int = 0  # write
    size: int = 0  # truncate
    mode: int = 0  # create, chmod
    data: bytes = b""

    def folders(self):
        """The folders whose entries an entry operation changes."""
        folders = {os.path.dirname(self.path)}
        if self.kind == "rename":
            folders.add(os.path.dirname(self.new_path))
        return folders

    def made_durable_by(self, later):
        """Whether the operations that came after it make this one durable."""
        if any(op.kind == "sync" for op in later):
            return True
        if self.kind in DATA_KINDS:
            return any(op.kind == "fsync" and op.file == self.file for op in later)
        return self.folders() <= {op.path for op in later if op.kind == "fsyncdir"}

    def describe(self, name):
        """The operation in words, its paths given by name(path)."""
        if self.kind == "rename":
            return f"rename {name(self.path)} -> {name(self.new_path)}"
        if self.kind == "write":
            return f"write {len(self.data)} bytes at {self.offset} of {self.file}"
        if self.kind == "truncate":
            return f"truncate {self.file} to {self.size}"
        if self.kind == "chmod":
            return f"chmod {self.file} {self.mode:o}"
        if self.kind in ("fsync", "sync"):
            return f"{self.kind} {self.file}".rstrip()
        if self.kind in ("create", "link", "unlink"):
            return f"{self.kind} {name(self.path)} ({self.file})"
        return f"{self.kind} {name(self.path)}"


def _path(field):
    return os.fsdecode(unquote_to_bytes(os.fsencode(field)))


class UnsupportedRecord(Exception):
    pass


class Snapshot:
    """The watched folders as they stand: their folders, names, and files' bytes and modes,
    but for the paths ignored."""

    def __init__(self, roots, ignored=()):
        self.folders = set()
        self.names = {}  # path -> file
        self.contents = {}  # file -> bytes
        self.modes = {}  # file -> permission bits
        self.ignored = set(ignored)
        for root in roots:
            for folder, _, files in os.walk(root):
                self.folders.add(folder)
                for name in files:
                    path = os.path.join(folder, name)
                    if path in self.ignored:
                        continue
                    status = os.lstat(path)
                    if not stat.S_ISREG(status.st_mode):
                        raise UnsupportedRecord(f"{path} is not a file or a folder")
                    file = f"{status.st_dev}:{status.st_ino}"
                    self.names[path] = file
                    self.contents[file] = Path(path).read_bytes()
                    self.modes[file] = stat.S_IMODE(status.st_mode)


def read_record(record, snapshot):
    """The operations of a record, their files named for the model; those on a file made at a
    path the snapshot ignores are left out."""
    operations = []
    current = {}  # device:inode -> the model's file that has it now
    ignored = set()  # device:inode of files made at an ignored path
    made = 0
    lines = os.fsdecode(record.read_bytes()).splitlines() if record.exists() else []
    for line in lines:
        kind, *fields = line.split("\t")
        index = len(operations)

        def file(field):
            if field not in current and field not in snapshot.contents:
                raise UnsupportedRecord(f"call {index} ({line}) acts on a file from outside the folders watched")
            return current.get(field, field)

        if kind == "create" and _path(fields[0]) in snapshot.ignored:
            ignored.add(fields[1])
            continue
        if kind in DATA_KINDS | {"fsync"} and fields[0] in ignored:
            continue
        if kind == "create":
            ignored.discard(fields[1])
            made += 1
            current[fields[1]] = f"{fields[1]}#{made}"
            op = Operation(index, kind, path=_path(fields[0]), file=current[fields[1]], mode=int(fields[2]))
        elif kind in ("link", "unlink"):
            op = Operation(index, kind, path=_path(fields[0]), file=file(fields[1]))
        elif kind == "rename":
            op = Operation(index, kind, path=_path(fields[0]), new_path=_path(fields[1]), file=file(fields[2]))
        elif kind in ("mkdir", "rmdir", "fsyncdir"):
            op = Operation(index, kind, path=_path(fields[0]))
        elif kind == "write":
            op = Operation(index, kind, file=file(fields[0]), offset=int(fields[1]),
                           data=Path(_path(fields[2])).read_bytes())
        elif kind == "truncate":
            op = Operation(index, kind, file=file(fields[0]), size=int(fields[1]))
        elif kind == "chmod":
            op = Operation(index, kind, file=file(fields[0]), mode=int(fields[1]))
        elif kind == "fsync":
            op = Operation(index, kind, file=file(fields[0]))
        elif kind == "sync":
            op = Operation(index, kind)
        else:
            raise UnsupportedRecord(f"call {index} ({line}): the model has no {kind}")
        operations.append(op)
    return operations


class State:
    """The watched folders after some of the operations; built from a snapshot, never changing
    it. A file that an operation makes is there, empty and nameless, from the start: its
    create gives it its name, and what is kept of its data is there with or without that."""

    def __init__(self, snapshot, operations):
        self.folders = set(snapshot.folders)
        self.names = dict(snapshot.names)
        self.contents = dict(snapshot.contents)
        self.modes = dict(snapshot.modes)
        for op in operations:
            if op.kind == "create":
                self.contents[op.file] = b""
                self.modes[op.file] = op.mode

    def apply(self, op):
        if op.kind == "create":
            self.names[op.path] = op.file
        elif op.kind == "link":
            self.names[op.path] = op.file
        elif op.kind == "unlink":
            self.names.pop(op.path, None)
        elif op.kind == "rename":
            self.names.pop(op.path, None)
            self.names[op.new_path] = op.file
        elif op.kind == "mkdir":
            self.folders.add(op.path)
        elif op.kind == "rmdir":
            self.folders.discard(op.path)
        elif op.kind == "write":
            content = self.contents[op.file]
            end = op.offset + len(op.data)
            self.contents[op.file] = content[:op.offset].ljust(op.offset, b"\0") + op.data + content[end:]
        elif op.kind == "truncate":
            self.contents[op.file] = self.contents[op.file][:op.size].ljust(op.size, b"\0")
        elif op.kind == "chmod":
            self.modes[op.file] = op.mode

    def files(self):
        """path -> file, for the names whose folder exists."""
        return {path: file for path, file in self.names.items() if os.path.dirname(path) in self.folders}

    def key(self):
        """What tells two states apart: folders, names, which names share a file, bytes, modes."""
        files = self.files()
        first = {}
        for path in sorted(files):
            first.setdefault(files[path], path)
        return (tuple(sorted(self.folders)),
                tuple((path, first[file], hashlib.sha256(self.contents[file]).hexdigest(), self.modes[file])
                      for path, file in sorted(files.items())))

    def content(self, path):
        """The bytes at path, or None when no file is there."""
        file = self.files().get(path)
        return None if file is None else self.contents[file]

    def materialize(self, where):
        """Makes the state in fresh folders: where(folder) gives each watched folder's place."""
        for folder in sorted(self.folders):
            where(folder).mkdir(parents=True, exist_ok=True)
        made = {}
        for path, file in sorted(self.files().items()):
            target = where(path)
            if file in made:
                os.link(made[file], target)
                continue
            target.write_bytes(self.contents[file])
            target.chmod(self.modes[file])
            made[file] = target


@dataclass
class CrashPoint:
    """How a state came about: the crash came after the first `after` operations, and of
    those not yet durable, `lost` did not reach the disk."""
    after: int
    lost: list


def loose_operations(operations, after):
    """The changes among the first `after` operations that nothing made durable by then."""
    prefix = operations[:after]
    return [op for i, op in enumerate(prefix) if op.kind not in SYNC_KINDS and not op.made_durable_by(prefix[i + 1:])]


def crash_states(snapshot, operations):
    """Every state a crash can leave: state key -> (state, the first crash point that leaves
    it), and the number of states built (before those that come out alike are merged)."""
    states = {}
    built = 0
    for after in range(len(operations) + 1):
        loose = loose_operations(operations, after)
        if len(loose) > MAX_LOOSE:
            raise UnsupportedRecord(f"{len(loose)} operations are loose after call {after}: "
                                    f"2^{len(loose)} states are too many to build")
        for mask in range(1 << len(loose)):
            lost = [op for bit, op in enumerate(loose) if mask >> bit & 1]
            lost_calls = {op.index for op in lost}
            state = State(snapshot, operations)
            for op in operations[:after]:
                if op.index not in lost_calls:
                    state.apply(op)
            built += 1
            states.setdefault(state.key(), (state, CrashPoint(after, lost)))
    return states, built
