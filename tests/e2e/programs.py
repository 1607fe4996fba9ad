"""Programs, complete and broken, for the tests of the updater's check of a new version.

Each file is made here from a layout of its own, so a test knows where every part lies:
pe_image() and elf_program() give a complete program, patched() one with a header field
changed, cut() the first bytes of any file, signed() a copy signed with a throwaway
certificate; script() and html_page() are text. write_samples() writes the files the unit
tests read, named for what they are; run as a script it does that:

    programs.py FOLDER [--program FILE]

FILE, the build's own updater, adds samples made from a real program.
"""

import argparse
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

# --- PE images ----------------------------------------------------------------------------

I386, AMD64, ARM64 = 0x14C, 0x8664, 0xAA64
PE32, PE32_PLUS = 0x10B, 0x20B
EXECUTABLE_IMAGE, DLL = 0x0002, 0x2000

NT_HEADERS = 0x40
FILE_HEADER = NT_HEADERS + 4
OPTIONAL_HEADER = FILE_HEADER + 20
OPTIONAL_HEADER_SIZE = {I386: 224, AMD64: 240}
# Where the count of data directories lies in the optional header; the directories follow.
DIRECTORY_COUNT = {PE32: 92, PE32_PLUS: 108}
CERTIFICATE_DIRECTORY = 4
FILE_ALIGNMENT = 0x200
# .text and .data have 0x200 bytes each in the file, right after the headers; .bss has none.
SECTIONS = [(b".text", 0x200, 0x200, 0x60000020), (b".data", 0x400, 0x200, 0xC0000040),
            (b".bss", 0, 0, 0xC0000080)]
PE_SIZE = 0x600


def section_table(machine=I386):
    return OPTIONAL_HEADER + OPTIONAL_HEADER_SIZE[machine]


def section_header(index, machine=I386):
    """Where the header of section index lies: PointerToRawData is 20 bytes in, SizeOfRawData 16."""
    return section_table(machine) + 40 * index


def certificate_directory(machine=I386):
    magic = PE32 if machine == I386 else PE32_PLUS
    return OPTIONAL_HEADER + DIRECTORY_COUNT[magic] + 4 + 8 * CERTIFICATE_DIRECTORY


def pe_image(machine=I386):
    """A complete console program image for x86 (PE32) or x64 (PE32+) with .text, .data and
    .bss, PE_SIZE bytes long: the headers up to FILE_ALIGNMENT, then the two sections' bytes."""
    plus = machine != I386
    image = bytearray(PE_SIZE)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, NT_HEADERS)
    image[NT_HEADERS:NT_HEADERS + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, FILE_HEADER, machine, len(SECTIONS), 0, 0, 0,
                     OPTIONAL_HEADER_SIZE[machine], EXECUTABLE_IMAGE | (0x0020 if plus else 0x0100))
    o = OPTIONAL_HEADER
    struct.pack_into("<HBBIIIII", image, o, PE32_PLUS if plus else PE32, 2, 0, 0x200, 0x200, 0, 0x1000, 0x1000)
    if plus:
        struct.pack_into("<Q", image, o + 24, 0x140000000)
    else:
        struct.pack_into("<II", image, o + 24, 0x2000, 0x400000)
    struct.pack_into("<IIHHHHHHIIII", image, o + 32, 0x1000, FILE_ALIGNMENT, 6, 0, 0, 0, 6, 0, 0, 0x4000,
                     FILE_ALIGNMENT, 0)
    struct.pack_into("<HH", image, o + 68, 3, 0x8140)  # console subsystem; NX, ASLR, terminal server aware
    stack = "<QQQQII" if plus else "<IIIIII"
    struct.pack_into(stack, image, o + 72, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    for index, (name, pointer, size, characteristics) in enumerate(SECTIONS):
        address = 0x1000 * (index + 1)
        struct.pack_into("<8sIIIIIIHHI", image, section_header(index, machine), name, 0x1000, address, size,
                         pointer, 0, 0, 0, 0, characteristics)
    image[0x200:0x203] = b"\x31\xC0\xC3"  # xor eax, eax; ret
    image[0x400:0x410] = b"Veltrane sample\0"
    return bytes(image)


# --- ELF programs ---------------------------------------------------------------------------

ET_REL, ET_EXEC, ET_DYN = 1, 2, 3
PT_LOAD, PT_GNU_STACK = 1, 0x6474E551
# Two loaded segments of 0x100 bytes each, the first one holding the headers, and the stack's.
SEGMENTS = [(PT_LOAD, 0, 0x100), (PT_LOAD, 0x100, 0x100), (PT_GNU_STACK, 0, 0)]
ELF_SIZE = 0x200


def elf_header_size(bits=64):
    return 64 if bits == 64 else 52


def program_header(index, bits=64):
    """Where program header index lies: p_offset is 8 (64-bit; 32-bit: 4) bytes in, p_filesz 32 (16)."""
    return elf_header_size(bits) + (56 if bits == 64 else 32) * index


def elf_program(bits=64, big_endian=False, kind=ET_EXEC):
    """A complete ELF program of ELF_SIZE bytes: ELF header, program headers, two segments."""
    order = ">" if big_endian else "<"
    word = "Q" if bits == 64 else "I"
    image = bytearray(ELF_SIZE)
    image[0:7] = b"\x7FELF" + bytes([2 if bits == 64 else 1, 2 if big_endian else 1, 1])
    entry_size = 56 if bits == 64 else 32
    struct.pack_into(f"{order}HHI{word}{word}{word}IHHHHHH", image, 16, kind, 62 if bits == 64 else 3, 1,
                     0x400100, elf_header_size(bits), 0, 0, elf_header_size(bits), entry_size, len(SEGMENTS),
                     0, 0, 0)
    for index, (kind_of_segment, offset, size) in enumerate(SEGMENTS):
        flags = 5 if index == 1 else 4
        at = program_header(index, bits)
        if bits == 64:
            struct.pack_into(f"{order}IIQQQQQQ", image, at, kind_of_segment, flags, offset, 0x400000 + offset,
                             0x400000 + offset, size, size, 0x1000 if size else 0x10)
        else:
            struct.pack_into(f"{order}IIIIIIII", image, at, kind_of_segment, offset, 0x400000 + offset,
                             0x400000 + offset, size, size, flags, 0x1000 if size else 0x10)
    image[0x100:0x10C] = b"\xB8\x3C\0\0\0\x31\xFF\x0F\x05\xCC\xCC\xCC"  # exit(0) on x86-64
    return bytes(image)


# --- text and changes -----------------------------------------------------------------------

def script():
    return b"#!/bin/sh\nexec echo launcher\n"


def html_page():
    """What a web server sends instead of the download, saved under the download's name."""
    return (b"<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
            b"<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n")


def patched(data, offset, layout, *values):
    """data with the fields of struct layout (for example "<I") at offset set to values."""
    changed = bytearray(data)
    struct.pack_into(layout, changed, offset, *values)
    return bytes(changed)


def cut(data, size):
    """The first size bytes, as a download that stopped leaves them."""
    return data[:size]


def make_signer(folder):
    """A throwaway self-signed code-signing certificate and its key, in folder."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key",
                    "-out", "signer.pem", "-days", "2", "-subj", "/CN=Throwaway test signer",
                    "-addext", "extendedKeyUsage=codeSigning"],
                   cwd=folder, check=True, capture_output=True)
    return Path(folder) / "signer.pem", Path(folder) / "signer.key"


def signed(data, signer):
    """data with an Authenticode signature: the certificate table is appended, so it lies from
    len(data) (rounded up to 8) to the end."""
    with tempfile.TemporaryDirectory() as folder:
        unsigned, out = Path(folder) / "unsigned.exe", Path(folder) / "signed.exe"
        unsigned.write_bytes(data)
        certificate, key = signer
        subprocess.run(["osslsigncode", "sign", "-certs", str(certificate), "-key", str(key), "-h", "sha256",
                        "-in", str(unsigned), "-out", str(out)], check=True, capture_output=True)
        return out.read_bytes()


def inside_certificate_table(unsigned, signed_data):
    """Cut points inside the certificate table of signed_data, signed from unsigned."""
    start = (len(unsigned) + 7) // 8 * 8
    return [start + 4, (start + len(signed_data)) // 2, len(signed_data) - 1]


# --- the unit tests' samples ----------------------------------------------------------------

FOUR_GIB = 1 << 32
FAR_HEADERS = FOUR_GIB - 16


def samples(signer, program=None):
    """(name, bytes) of every sample: those named complete-* are complete programs, broken-*
    are not, large-* and far-* are parts of files past 4 GiB that a test puts together (see
    their comments)."""
    pe = pe_image()
    pe_signed = signed(pe, signer)
    elf = elf_program()
    data = section_header(1) + 16
    yield "complete-pe32.exe", pe
    yield "complete-pe32-plus.exe", pe_image(AMD64)
    yield "complete-pe32-signed.exe", pe_signed
    yield "complete-pe32-trailing-data.exe", pe + b"appended by an installer" * 100
    yield "complete-elf64-executable", elf
    yield "complete-elf64-position-independent", elf_program(kind=ET_DYN)
    yield "complete-elf32-big-endian", elf_program(32, big_endian=True)
    yield "complete-elf64-trailing-data", elf + b"\0" * 1000
    yield "complete-script", script()

    yield "broken-empty", b""
    yield "broken-html-page.exe", html_page()
    yield "broken-script-behind-byte-order-mark", b"\xEF\xBB\xBF" + script()
    yield "broken-one-hash", b"#"
    yield "broken-shell-comment", b"# not a script\n"
    for name, size in [("dos-header", 0x20), ("nt-headers", 0x50), ("section-table", section_header(1)),
                       ("text", 0x300), ("last-byte", PE_SIZE - 1)]:
        yield f"broken-pe32-cut-in-{name}.exe", cut(pe, size)
    for n, size in enumerate(inside_certificate_table(pe, pe_signed)):
        yield f"broken-pe32-signed-cut-in-certificate-table-{n}.exe", cut(pe_signed, size)
    yield "broken-pe32-section-past-the-end.exe", patched(pe, data + 4, "<I", 0x500)
    yield "broken-pe32-absurd-section-size.exe", patched(pe, data, "<I", 0xFFFFFFFF)
    yield "broken-pe32-absurd-nt-headers-offset.exe", patched(pe, 0x3C, "<I", 0xFFFFFFF0)
    yield "broken-pe32-absurd-section-count.exe", patched(pe, FILE_HEADER + 2, "<H", 0xFFFF)
    yield "broken-pe32-absurd-optional-header-size.exe", patched(pe, FILE_HEADER + 16, "<H", 0xFFFF)
    # The section table right after the 64 bytes the optional header claims.
    short = patched(pe, FILE_HEADER + 16, "<H", 64)
    yield "broken-pe32-optional-header-too-small.exe", \
        short[:OPTIONAL_HEADER + 64] + pe[section_table():section_header(len(SECTIONS))] \
        + short[OPTIONAL_HEADER + 64 + 40 * len(SECTIONS):]
    yield "broken-pe32-absurd-directory-count.exe", patched(pe, OPTIONAL_HEADER + DIRECTORY_COUNT[PE32], "<I",
                                                             0xFFFFFFFF)
    yield "broken-pe32-absurd-certificate-table.exe", patched(pe, certificate_directory(), "<II", 0x600,
                                                               0xFFFFFFFF)
    yield "broken-pe32-certificate-table-past-the-end.exe", patched(pe, certificate_directory(), "<II", 0x5F8, 16)
    yield "broken-pe32-absurd-headers-size.exe", patched(pe, OPTIONAL_HEADER + 60, "<I", 0xFFFFFE00)
    yield "broken-pe32-plus-arm64.exe", patched(pe_image(AMD64), FILE_HEADER, "<H", ARM64)
    yield "broken-pe32-plus-magic-for-x86.exe", patched(pe, OPTIONAL_HEADER, "<H", PE32_PLUS)
    yield "broken-pe32-dll.dll", patched(pe, FILE_HEADER + 18, "<H", EXECUTABLE_IMAGE | DLL)
    yield "broken-pe32-not-executable.exe", patched(pe, FILE_HEADER + 18, "<H", 0x0100)
    yield "broken-pe32-no-signature.exe", patched(pe, NT_HEADERS, "<I", 0)

    second = program_header(1)
    for name, size in [("ident", 8), ("header", 0x30), ("program-headers", program_header(2)),
                       ("second-segment", 0x180), ("last-byte", ELF_SIZE - 1)]:
        yield f"broken-elf64-cut-in-{name}", cut(elf, size)
    yield "broken-elf32-cut-in-second-segment", cut(elf_program(32), 0x180)
    yield "broken-elf64-segment-past-the-end", patched(elf, second + 32, "<Q", 0x200)
    yield "broken-elf64-absurd-segment-size", patched(elf, second + 32, "<Q", (1 << 64) - 1)
    yield "broken-elf64-absurd-segment-offset", patched(elf, second + 8, "<Q", (1 << 64) - 0x80)
    yield "broken-elf64-absurd-program-header-offset", patched(elf, 32, "<Q", 1 << 63)
    yield "broken-elf64-absurd-program-header-count", patched(elf, 56, "<H", 0xFFFF)
    yield "broken-elf64-no-program-headers", patched(elf, 56, "<H", 0)
    # All within the file, but more than Linux reads: the real ones, moved to the end of the
    # file, and empty ones after them.
    table = elf[program_header(0):program_header(len(SEGMENTS))]
    many = 65536 // 56 + 1
    moved = patched(patched(elf, 32, "<Q", ELF_SIZE), 56, "<H", many)
    yield "broken-elf64-more-program-headers-than-linux-reads", moved + table + bytes(56 * (many - len(SEGMENTS)))
    # The entries 64 bytes apart, as the header claims, but Linux reads only its own size.
    padded = b"".join(table[i:i + 56] + bytes(8) for i in range(0, len(table), 56))
    yield "broken-elf64-wrong-program-header-size", patched(patched(elf, 32, "<Q", ELF_SIZE), 54, "<H", 64) + padded
    yield "broken-elf64-relocatable-object", patched(elf, 16, "<H", ET_REL)
    yield "broken-elf-unknown-class", patched(elf, 4, "<B", 3)
    yield "broken-elf-unknown-byte-order", patched(elf, 5, "<B", 0)

    # Headers whose last section or segment ends at FOUR_GIB + 0x1000: complete once the file
    # is that long, not a byte shorter. Neither fits in 32 bits.
    yield "large-pe32.exe", patched(pe, data, "<II", 0x2000, 0xFFFFF000)
    yield "large-elf64", patched(patched(elf, second + 8, "<Q", FOUR_GIB), second + 32, "<Q", 0x1000)
    # Files whose headers lie at FAR_HEADERS, across 4 GiB: the test writes a tail there. In
    # the broken tail the second section or segment, past 4 GiB, claims more than the file has.
    pe_headers = pe[NT_HEADERS:section_header(len(SECTIONS))]
    yield "far-pe32.exe", patched(pe, 0x3C, "<I", FAR_HEADERS)
    yield "far-pe32.exe.tail", pe_headers
    yield "far-pe32.exe.broken-tail", patched(pe_headers, data - NT_HEADERS, "<I", 0xFFFFFFFF)
    yield "far-elf64", patched(elf, 32, "<Q", FAR_HEADERS)
    yield "far-elf64.tail", table
    yield "far-elf64.broken-tail", patched(table, second - program_header(0) + 32, "<Q", 1 << 40)

    if program is not None:
        own = Path(program).read_bytes()
        yield "own-program", own
        yield "broken-own-program-first-kilobyte", cut(own, 1024)
        if own[:2] == b"MZ":
            own_signed = signed(own, signer)
            yield "own-program-signed.exe", own_signed
            yield "broken-own-program-signed-cut-in-certificate-table.exe", \
                cut(own_signed, inside_certificate_table(own, own_signed)[1])


def write_samples(folder, program=None):
    """Writes every sample into folder, made afresh."""
    folder = Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    with tempfile.TemporaryDirectory() as keys:
        signer = make_signer(keys)
        for name, data in samples(signer, program):
            (folder / name).write_bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--program", help="the build's own updater")
    args = parser.parse_args()
    write_samples(args.folder, args.program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
