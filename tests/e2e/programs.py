"""Programs, complete and broken, for the tests of the updater's check of a new version.

Each file is made here from a layout of its own, so a test knows where every part lies:
pe_image() and elf_program() give a complete program, patched() one with a header field
changed, cut() the first bytes of any file, zeroed_from() and flipped() one changed after it
was made, signed() a copy signed with a throwaway certificate; script() and html_page() are
text. write_samples() writes the files the unit
tests read, named for what they are; run as a script it does that:

    programs.py FOLDER [--program FILE]

FILE, the build's own updater, adds samples made from a real program.
"""

import argparse
import re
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
# Where the count of data directories lies in the optional header; the directories follow.
DIRECTORY_COUNT = {PE32: 92, PE32_PLUS: 108}
DIRECTORIES = 16
CERTIFICATE_DIRECTORY = 4
FILE_ALIGNMENT = 0x200
# .text and .data have 0x200 bytes each in the file, right after the headers; .bss has none.
SECTIONS = [(b".text", 0x200, 0x200, 0x60000020), (b".data", 0x400, 0x200, 0xC0000040),
            (b".bss", 0, 0, 0xC0000080)]
PE_SIZE = 0x600


def magic_for(machine):
    return PE32 if machine == I386 else PE32_PLUS


def optional_header_size(machine=I386, directories=DIRECTORIES):
    return DIRECTORY_COUNT[magic_for(machine)] + 4 + 8 * directories


def section_table(machine=I386, directories=DIRECTORIES):
    return OPTIONAL_HEADER + optional_header_size(machine, directories)


def section_header(index, machine=I386):
    """Where the header of section index lies: PointerToRawData is 20 bytes in, SizeOfRawData 16."""
    return section_table(machine) + 40 * index


def certificate_directory(machine=I386):
    return OPTIONAL_HEADER + DIRECTORY_COUNT[magic_for(machine)] + 4 + 8 * CERTIFICATE_DIRECTORY


def pe_image(machine=I386, directories=DIRECTORIES):
    """A complete console program image for x86 (PE32) or x64 (PE32+) with .text, .data and
    .bss, PE_SIZE bytes long: the headers up to FILE_ALIGNMENT, then the two sections' bytes.
    Its optional header has room for that many data directories, all empty."""
    plus = machine != I386
    image = bytearray(PE_SIZE)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, NT_HEADERS)
    image[NT_HEADERS:NT_HEADERS + 4] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, FILE_HEADER, machine, len(SECTIONS), 0, 0, 0,
                     optional_header_size(machine, directories), EXECUTABLE_IMAGE | (0x0020 if plus else 0x0100))
    o = OPTIONAL_HEADER
    struct.pack_into("<HBBIIIII", image, o, magic_for(machine), 2, 0, 0x200, 0x200, 0, 0x1000, 0x1000)
    if plus:
        struct.pack_into("<Q", image, o + 24, 0x140000000)
    else:
        struct.pack_into("<II", image, o + 24, 0x2000, 0x400000)
    struct.pack_into("<IIHHHHHHIIII", image, o + 32, 0x1000, FILE_ALIGNMENT, 6, 0, 0, 0, 6, 0, 0, 0x4000,
                     FILE_ALIGNMENT, 0)
    struct.pack_into("<HH", image, o + 68, 3, 0x8140)  # console subsystem; NX, ASLR, terminal server aware
    stack = "<QQQQII" if plus else "<IIIIII"
    struct.pack_into(stack, image, o + 72, 0x100000, 0x1000, 0x100000, 0x1000, 0, directories)
    for index, (name, pointer, size, characteristics) in enumerate(SECTIONS):
        address = 0x1000 * (index + 1)
        struct.pack_into("<8sIIIIIIHHI", image, section_table(machine, directories) + 40 * index, name, 0x1000,
                         address, size, pointer, 0, 0, 0, 0, characteristics)
    image[0x200:0x203] = b"\x31\xC0\xC3"  # xor eax, eax; ret
    image[0x400:0x410] = b"Veltrane sample\0"
    return bytes(image)


# --- ELF programs ---------------------------------------------------------------------------

ET_REL, ET_EXEC, ET_DYN = 1, 2, 3
PT_LOAD, PT_DYNAMIC, PT_INTERP, PT_GNU_STACK = 1, 2, 3, 0x6474E551
EM_386, EM_X86_64, EM_AARCH64 = 3, 62, 183
DT_NULL, DT_FLAGS_1, DF_1_PIE = 0, 0x6FFFFFFB, 0x08000000
# Two loaded segments of 0x100 bytes each, the first one holding the headers, and a third:
# the stack's, with no bytes, unless elf_program() is given another.
SEGMENTS = [(PT_LOAD, 0, 0x100), (PT_LOAD, 0x100, 0x100), (PT_GNU_STACK, 0, 0)]
ELF_SIZE = 0x200
# Where a third segment's bytes go: inside the second one, after its code.
THIRD_SEGMENT = 0x1C0
INTERPRETER = b"/lib64/ld-linux-x86-64.so.2\0"


def elf_header_size(bits=64):
    return 64 if bits == 64 else 52


def program_header(index, bits=64):
    """Where program header index lies: p_offset is 8 (64-bit; 32-bit: 4) bytes in, p_filesz 32 (16)."""
    return elf_header_size(bits) + (56 if bits == 64 else 32) * index


def dynamic_section(flags, bits=64, big_endian=False):
    """A dynamic section holding DT_FLAGS_1 with flags, then DT_NULL."""
    layout = (">" if big_endian else "<") + ("QQQQ" if bits == 64 else "IIII")
    return struct.pack(layout, DT_FLAGS_1, flags, DT_NULL, 0)


def elf_program(bits=64, big_endian=False, kind=ET_EXEC, machine=None, third=None, memory_beyond_file=0):
    """A complete ELF program of ELF_SIZE bytes: ELF header, program headers, two segments,
    for x86-64 (or i386 when 32-bit) unless machine says otherwise. third is (p_type, bytes)
    of a third segment in place of the stack's; memory_beyond_file is how much more memory
    than file bytes the second segment claims, as one with .bss does."""
    order = ">" if big_endian else "<"
    word = "Q" if bits == 64 else "I"
    if machine is None:
        machine = EM_X86_64 if bits == 64 else EM_386
    image = bytearray(ELF_SIZE)
    image[0:7] = b"\x7FELF" + bytes([2 if bits == 64 else 1, 2 if big_endian else 1, 1])
    entry_size = 56 if bits == 64 else 32
    segments = list(SEGMENTS)
    if third is not None:
        segments[2] = (third[0], THIRD_SEGMENT, len(third[1]))
        image[THIRD_SEGMENT:THIRD_SEGMENT + len(third[1])] = third[1]
    struct.pack_into(f"{order}HHI{word}{word}{word}IHHHHHH", image, 16, kind, machine, 1,
                     0x400100, elf_header_size(bits), 0, 0, elf_header_size(bits), entry_size, len(segments),
                     0, 0, 0)
    for index, (kind_of_segment, offset, size) in enumerate(segments):
        flags = 5 if index == 1 else 4
        memory = size + (memory_beyond_file if index == 1 else 0)
        at = program_header(index, bits)
        if bits == 64:
            struct.pack_into(f"{order}IIQQQQQQ", image, at, kind_of_segment, flags, offset, 0x400000 + offset,
                             0x400000 + offset, size, memory, 0x1000 if size else 0x10)
        else:
            struct.pack_into(f"{order}IIIIIIII", image, at, kind_of_segment, offset, 0x400000 + offset,
                             0x400000 + offset, size, memory, flags, 0x1000 if size else 0x10)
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


def zeroed_from(data, offset):
    """data with every byte from offset on zeroed, as a download into a file allocated at its
    full size leaves it when it stops."""
    return data[:offset] + bytes(len(data) - offset)


def flipped(data, offset):
    """data with one bit of the byte at offset changed."""
    changed = bytearray(data)
    changed[offset] ^= 0x01
    return bytes(changed)


def make_signer(folder):
    """A throwaway self-signed code-signing certificate and its key, in folder."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key",
                    "-out", "signer.pem", "-days", "2", "-subj", "/CN=Throwaway test signer",
                    "-addext", "extendedKeyUsage=codeSigning"],
                   cwd=folder, check=True, capture_output=True)
    return Path(folder) / "signer.pem", Path(folder) / "signer.key"


def signed(data, signer, digest="sha256"):
    """data with an Authenticode signature of that digest: the certificate table is appended,
    so it lies from len(data) (rounded up to 8) to the end."""
    with tempfile.TemporaryDirectory() as folder:
        unsigned, out = Path(folder) / "unsigned.exe", Path(folder) / "signed.exe"
        unsigned.write_bytes(data)
        certificate, key = signer
        subprocess.run(["osslsigncode", "sign", "-certs", str(certificate), "-key", str(key), "-h", digest,
                        "-in", str(unsigned), "-out", str(out)], check=True, capture_output=True)
        return out.read_bytes()


def optional_header(image):
    """Where the optional header of any PE image lies."""
    return struct.unpack_from("<I", image, 0x3C)[0] + 4 + 20


def checksum_field(image):
    """Where the checksum field of any PE image lies, which its signature leaves out."""
    return optional_header(image) + 64


def certificate_table(signed_data):
    """(offset, size) of the certificate table of any signed PE image."""
    start = optional_header(signed_data)
    magic = struct.unpack_from("<H", signed_data, start)[0]
    return struct.unpack_from("<II", signed_data, start + DIRECTORY_COUNT[magic] + 4 + 8 * CERTIFICATE_DIRECTORY)


def signed_changes(signed_data):
    """(name, bytes) of a signed image changed after signing: one byte in each part its
    signature covers, a zeroed tail from the code or from the certificate table on, and the
    checksum, which the signature leaves out. Only the last one is still the image that was
    signed."""
    table, _ = certificate_table(signed_data)
    first_section = struct.unpack_from("<I", signed_data, section_header(0) + 20)[0]
    last_byte_before_table = table - 1

    yield "byte-changed-in-dos-header", flipped(signed_data, 0x10)
    yield "byte-changed-in-section-table", flipped(signed_data, section_header(0))
    yield "byte-changed-in-code", flipped(signed_data, first_section)
    yield "byte-changed-before-certificate-table", flipped(signed_data, last_byte_before_table)
    digest = signed_data.index(signed_digest(signed_data), table)
    yield "byte-changed-in-signed-digest", flipped(signed_data, digest)
    yield "zeroed-from-code", zeroed_from(signed_data, first_section + 1)
    yield "zeroed-from-certificate-table", zeroed_from(signed_data, table)
    yield "checksum-changed", patched(signed_data, checksum_field(signed_data), "<I", 0x12345678)


SHA256_IDENTIFIER = bytes.fromhex("0609608648016503040201")


def malformed_signatures(signed_data):
    """(name, bytes, complete) of a signed image whose signature was changed where the check
    parses it: the certificate's header, the DER on the way to the digest, and the digest's
    algorithm, which, unknown, leaves the image unchecked and so complete."""
    table, size = certificate_table(signed_data)
    pkcs7 = table + 8
    # The identifier of SHA-256 in the DigestInfo: after the one in digestAlgorithms.
    first = signed_data.index(SHA256_IDENTIFIER, pkcs7)
    digest_info = signed_data.index(SHA256_IDENTIFIER, first + 1)
    octet_string = signed_data.index(bytes([0x04, 0x20]), digest_info)
    yield "certificate-of-another-type", patched(signed_data, table + 6, "<H", 1), False
    yield "certificate-longer-than-its-table", patched(signed_data, table, "<I", size + 8), False
    yield "certificate-shorter-than-its-header", patched(signed_data, table, "<I", 4), False
    yield "signature-of-indefinite-length", patched(signed_data, pkcs7 + 1, "<B", 0x80), False
    yield "signature-not-signed-data", patched(signed_data, pkcs7 + 4 + 10, "<B", 0x03), False
    yield "signature-digest-one-byte-short", patched(signed_data, octet_string + 1, "<B", 0x1F), False
    yield "signature-with-an-unknown-digest", patched(signed_data, digest_info + 10, "<B", 0x7F), True


def osslsigncode_digests(data):
    """(current, calculated) as `osslsigncode verify` reports them for a signed image: the
    digest its signature holds and the one it computes; None when it finds no signature."""
    with tempfile.TemporaryDirectory() as folder:
        image = Path(folder) / "image.exe"
        image.write_bytes(data)
        report = subprocess.run(["osslsigncode", "verify", "-in", str(image)], capture_output=True,
                                text=True).stdout
    found = dict(re.findall(r"^(Current|Calculated) message digest\s*:\s*([0-9A-F]+)", report, re.M))
    return (found["Current"], found["Calculated"]) if len(found) == 2 else None


def signed_digest(signed_data):
    """The digest the signature of signed_data holds, as bytes."""
    return bytes.fromhex(osslsigncode_digests(signed_data)[0])


def inside_certificate_table(unsigned, signed_data):
    """Cut points inside the certificate table of signed_data, signed from unsigned."""
    start = (len(unsigned) + 7) // 8 * 8
    return [start + 4, (start + len(signed_data)) // 2, len(signed_data) - 1]


# --- the unit tests' samples ----------------------------------------------------------------

FOUR_GIB = 1 << 32
FAR_HEADERS = FOUR_GIB - 16


def samples(signer, program=None):
    """(name, bytes) of every sample: those named complete-* are complete programs, broken-*
    are not, foreign-* are complete ELF programs for another machine than x86-64, large-* and
    far-* are parts of files past 4 GiB that a test puts together (see their comments). Those
    named *signed* are signed images, as is and changed after signing."""
    pe = pe_image()
    pe_signed = signed(pe, signer)
    elf = elf_program()
    data = section_header(1) + 16
    yield "complete-pe32.exe", pe
    yield "complete-pe32-plus.exe", pe_image(AMD64)
    yield "complete-pe32-no-data-directories.exe", pe_image(directories=0)
    yield "complete-pe32-signed.exe", pe_signed
    yield "complete-pe32-trailing-data.exe", pe + b"appended by an installer" * 100
    yield "complete-elf64-executable", elf
    yield "complete-elf64-position-independent", elf_program(kind=ET_DYN, third=(PT_INTERP, INTERPRETER))
    yield "complete-elf64-static-position-independent", \
        elf_program(kind=ET_DYN, third=(PT_DYNAMIC, dynamic_section(DF_1_PIE)))
    yield "complete-elf64-memory-beyond-file", elf_program(memory_beyond_file=0x1000)
    yield "complete-elf64-trailing-data", elf + b"\0" * 1000
    yield "complete-script", script()
    yield "complete-script-interpreter-with-argument", b"#! /usr/bin/env sh\nexec echo launcher\n"
    yield "complete-script-without-newline", b"#!/bin/sh"
    yield "foreign-elf32-i386", elf_program(32)
    yield "foreign-elf32-memory-beyond-file", elf_program(32, memory_beyond_file=0x1000)
    yield "foreign-elf32-big-endian", elf_program(32, big_endian=True)
    yield "foreign-elf64-big-endian", elf_program(64, big_endian=True)
    yield "foreign-elf64-aarch64", elf_program(machine=EM_AARCH64)

    yield "broken-empty", b""
    yield "broken-html-page.exe", html_page()
    yield "broken-script-behind-byte-order-mark", b"\xEF\xBB\xBF" + script()
    yield "broken-one-hash", b"#"
    yield "broken-shell-comment", b"# not a script\n"
    yield "broken-script-with-crlf", script().replace(b"\n", b"\r\n")
    yield "broken-script-missing-interpreter", b"#!/nonexistent/interpreter\nexec echo launcher\n"
    yield "broken-script-interpreter-not-executable", b"#!/etc/passwd\n"
    yield "broken-script-interpreter-is-a-folder", b"#!/tmp\n"
    yield "broken-script-without-interpreter", b"#! \n"
    yield "broken-script-interpreter-longer-than-read", b"#!/" + b"a" * 300 + b"\n"
    for name, size in [("dos-header", 0x20), ("nt-headers", 0x50), ("section-table", section_header(1)),
                       ("text", 0x300), ("last-byte", PE_SIZE - 1)]:
        yield f"broken-pe32-cut-in-{name}.exe", cut(pe, size)
    for n, size in enumerate(inside_certificate_table(pe, pe_signed)):
        yield f"broken-pe32-signed-cut-in-certificate-table-{n}.exe", cut(pe_signed, size)
    for name, changed in signed_changes(pe_signed):
        prefix = "complete" if name == "checksum-changed" else "broken"
        yield f"{prefix}-pe32-signed-{name}.exe", changed
    for name, changed, complete in malformed_signatures(pe_signed):
        yield f"{'complete' if complete else 'broken'}-pe32-{name}.exe", changed
    for digest in ("sha1", "sha384", "sha512"):
        pe_signed_with = signed(pe, signer, digest)
        yield f"complete-pe32-signed-{digest}.exe", pe_signed_with
        yield f"broken-pe32-signed-{digest}-byte-changed-in-code.exe", \
            dict(signed_changes(pe_signed_with))["byte-changed-in-code"]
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
    yield "broken-elf64-shared-library", elf_program(kind=ET_DYN, third=(PT_DYNAMIC, dynamic_section(0)))
    yield "broken-elf64-shared-library-without-dynamic-section", elf_program(kind=ET_DYN)
    yield "broken-elf-unknown-class", patched(elf, 4, "<B", 3)
    yield "broken-elf-unknown-byte-order", patched(elf, 5, "<B", 0)
    yield "broken-elf-unknown-version", patched(elf, 6, "<B", 0)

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
            yield "broken-own-program-signed-zeroed-from-the-middle.exe", zeroed_from(own_signed, len(own) // 2)


def write_samples(folder, program=None):
    """Writes every sample into folder, made afresh, and beside them osslsigncode-verdicts: a
line "name match|mismatch|none" for each signed sample, whether `osslsigncode verify` finds
the digest its signature holds equal to the image's (none: it finds no signature)."""
    folder = Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    with tempfile.TemporaryDirectory() as keys:
        signer = make_signer(keys)
        verdicts = []
        for name, data in samples(signer, program):
            (folder / name).write_bytes(data)
            if "signed" in name:
                digests = osslsigncode_digests(data)
                verdict = "none" if digests is None else "match" if digests[0] == digests[1] else "mismatch"
                verdicts.append(f"{name} {verdict}\n")
        # What osslsigncode makes of each signed sample, for the test that compares the check with it.
        (folder / "osslsigncode-verdicts").write_text("".join(verdicts))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--program", help="the build's own updater")
    args = parser.parse_args()
    write_samples(args.folder, args.program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
