// The check that a new version is a complete program, over the samples that
// tests/e2e/programs.py makes at build time: complete and broken PE images and ELF programs,
// scripts, text, signed images cut inside their certificate table, and the build's own
// updater. Both parsers run on both builds; checkProgram takes this system's formats.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/ElfProgram.h"
#include "NativeUpdater/windows/PortableExecutable.h"
#include "NativeUpdater/windows/ProgramImage.h"
#include "tests/support/TempFolder.h"
#include "tests/updater/MemoryImageBytes.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/program_formats.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
// Where the far-* samples' headers lie.
constexpr std::uint64_t kFarHeaders = k4GiB - 16;
// The checks read headers in pieces no larger than this, whatever the file, and a signed
// image's bytes for its digest in pieces of the digest's buffer.
constexpr std::uint64_t kLargestPiece = 256;
constexpr std::uint64_t kDigestPiece = 16384;

// The formats of the samples: PE images for x86 and for x64; ELF programs for x86-64 and for
// other machines (foreign-*); scripts.
enum class Format { None, PortableExecutable, PortableExecutable64, Elf, ForeignElf, Script };

struct Sample {
    const char* name;
    Format format;
};

constexpr win32::ElfMachine kX8664{2, 1, 62};

std::string sampleBytes(const std::string& name);

// The format of the build's own programs, from its own file, not from what the check is
// told: a PE image on Windows.
bool windowsBuild() {
    static const bool windows = sampleBytes("own-program").compare(0, 2, "MZ") == 0;
    return windows;
}

std::vector<Sample> samples() {
    std::vector<Sample> all = {
        {"complete-pe32.exe", Format::PortableExecutable},
        {"complete-pe32-plus.exe", Format::PortableExecutable64},
        {"complete-pe32-no-data-directories.exe", Format::PortableExecutable},
        {"complete-pe32-signed.exe", Format::PortableExecutable},
        {"complete-pe32-signed-checksum-changed.exe", Format::PortableExecutable},
        {"complete-pe32-signed-sha1.exe", Format::PortableExecutable},
        {"complete-pe32-signed-sha384.exe", Format::PortableExecutable},
        {"complete-pe32-signed-sha512.exe", Format::PortableExecutable},
        // Signed with a digest the check does not know, and so left unchecked.
        {"complete-pe32-signature-with-an-unknown-digest.exe", Format::PortableExecutable},
        {"complete-pe32-trailing-data.exe", Format::PortableExecutable},
        {"complete-elf64-executable", Format::Elf},
        {"complete-elf64-position-independent", Format::Elf},
        {"complete-elf64-static-position-independent", Format::Elf},
        {"complete-elf64-memory-beyond-file", Format::Elf},
        {"complete-elf64-trailing-data", Format::Elf},
        {"complete-script", Format::Script},
        {"complete-script-interpreter-with-argument", Format::Script},
        {"complete-script-without-newline", Format::Script},
        {"foreign-elf32-i386", Format::ForeignElf},
        {"foreign-elf32-memory-beyond-file", Format::ForeignElf},
        {"foreign-elf32-big-endian", Format::ForeignElf},
        {"foreign-elf64-big-endian", Format::ForeignElf},
        {"foreign-elf64-aarch64", Format::ForeignElf},
        {"own-program", windowsBuild() ? Format::PortableExecutable : Format::Elf},
    };
    for (const char* broken : {
             "broken-empty",
             "broken-html-page.exe",
             "broken-script-behind-byte-order-mark",
             "broken-one-hash",
             "broken-shell-comment",
             "broken-script-with-crlf",
             "broken-script-missing-interpreter",
             "broken-script-interpreter-not-executable",
             "broken-script-interpreter-is-a-folder",
             "broken-script-without-interpreter",
             "broken-script-interpreter-longer-than-read",
             "broken-pe32-cut-in-dos-header.exe",
             "broken-pe32-cut-in-nt-headers.exe",
             "broken-pe32-cut-in-section-table.exe",
             "broken-pe32-cut-in-text.exe",
             "broken-pe32-cut-in-last-byte.exe",
             "broken-pe32-signed-cut-in-certificate-table-0.exe",
             "broken-pe32-signed-cut-in-certificate-table-1.exe",
             "broken-pe32-signed-cut-in-certificate-table-2.exe",
             "broken-pe32-signed-byte-changed-in-dos-header.exe",
             "broken-pe32-signed-byte-changed-in-section-table.exe",
             "broken-pe32-signed-byte-changed-in-code.exe",
             "broken-pe32-signed-byte-changed-before-certificate-table.exe",
             "broken-pe32-signed-byte-changed-in-signed-digest.exe",
             "broken-pe32-signed-zeroed-from-code.exe",
             "broken-pe32-signed-zeroed-from-certificate-table.exe",
             "broken-pe32-signed-sha1-byte-changed-in-code.exe",
             "broken-pe32-signed-sha384-byte-changed-in-code.exe",
             "broken-pe32-signed-sha512-byte-changed-in-code.exe",
             "broken-pe32-certificate-of-another-type.exe",
             "broken-pe32-certificate-longer-than-its-table.exe",
             "broken-pe32-certificate-shorter-than-its-header.exe",
             "broken-pe32-signature-of-indefinite-length.exe",
             "broken-pe32-signature-not-signed-data.exe",
             "broken-pe32-signature-digest-one-byte-short.exe",
             "broken-pe32-section-past-the-end.exe",
             "broken-pe32-absurd-section-size.exe",
             "broken-pe32-absurd-nt-headers-offset.exe",
             "broken-pe32-absurd-section-count.exe",
             "broken-pe32-absurd-optional-header-size.exe",
             "broken-pe32-optional-header-too-small.exe",
             "broken-pe32-absurd-directory-count.exe",
             "broken-pe32-absurd-certificate-table.exe",
             "broken-pe32-certificate-table-past-the-end.exe",
             "broken-pe32-absurd-headers-size.exe",
             "broken-pe32-plus-arm64.exe",
             "broken-pe32-plus-magic-for-x86.exe",
             "broken-pe32-dll.dll",
             "broken-pe32-not-executable.exe",
             "broken-pe32-no-signature.exe",
             "broken-elf64-cut-in-ident",
             "broken-elf64-cut-in-header",
             "broken-elf64-cut-in-program-headers",
             "broken-elf64-cut-in-second-segment",
             "broken-elf64-cut-in-last-byte",
             "broken-elf32-cut-in-second-segment",
             "broken-elf64-segment-past-the-end",
             "broken-elf64-absurd-segment-size",
             "broken-elf64-absurd-segment-offset",
             "broken-elf64-absurd-program-header-offset",
             "broken-elf64-absurd-program-header-count",
             "broken-elf64-no-program-headers",
             "broken-elf64-more-program-headers-than-linux-reads",
             "broken-elf64-wrong-program-header-size",
             "broken-elf64-relocatable-object",
             "broken-elf64-shared-library",
             "broken-elf64-shared-library-without-dynamic-section",
             "broken-elf-unknown-class",
             "broken-elf-unknown-byte-order",
             "broken-elf-unknown-version",
             "broken-own-program-first-kilobyte",
         })
        all.push_back({broken, Format::None});
    if (windowsBuild()) {
        all.push_back({"own-program-signed.exe", Format::PortableExecutable});
        all.push_back({"broken-own-program-signed-cut-in-certificate-table.exe", Format::None});
        all.push_back({"broken-own-program-signed-zeroed-from-the-middle.exe", Format::None});
    }
    return all;
}

stdfs::path samplePath(const std::string& name) { return stdfs::path(PROGRAM_SAMPLES_PATH) / name; }

// The sample's bytes; a sample the build did not make fails the test.
std::string sampleBytes(const std::string& name) {
    EXPECT_TRUE(stdfs::is_regular_file(samplePath(name))) << name;
    return read_file(samplePath(name));
}

ImageCheck expected(bool complete) { return complete ? ImageCheck::Complete : ImageCheck::NotAProgram; }

// The interpreters the samples name that exist, as a test's stand-in for the system's
// answer, so that both builds check scripts alike.
bool sampleInterpreter(const char* path) {
    return std::string_view(path) == "/bin/sh" || std::string_view(path) == "/usr/bin/env";
}

// Every format, x64 included, with ELF programs for the machine given and the samples'
// interpreters.
win32::ProgramFormats everyFormat(const win32::ElfMachine& machine = kX8664) {
    return win32::ProgramFormats{true, true, true, machine, true, sampleInterpreter};
}

// The machine an ELF file is for, as its header says (x86-64 for anything shorter).
win32::ElfMachine machineOf(const std::string& bytes) {
    if (bytes.size() < 20) return kX8664;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    return {header[4], header[5], static_cast<std::uint16_t>(unsignedAt(header + 18, 2, header[5] == 2))};
}

using Parser = ImageCheck (*)(ImageBytes&, const win32::ProgramFormats&);

ImageCheck elfParser(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    return checkElfProgram(bytes, formats.elfMachine);
}

struct NamedParser {
    Format format;
    Parser check;
};
constexpr NamedParser kParsers[] = {
    {Format::PortableExecutable, checkPortableExecutable}, {Format::Elf, elfParser}, {Format::Script, checkScript}};

// Whether the sample is of the parser's format, for a machine it is told is this one.
bool ofFormat(Format sample, Format parser) {
    if (sample == Format::PortableExecutable64) sample = Format::PortableExecutable;
    if (sample == Format::ForeignElf) sample = Format::Elf;
    return sample == parser;
}

TEST(ProgramImage, EachParserTakesExactlyTheCompleteProgramsOfItsFormatForTheirMachine) {
    for (const Sample& sample : samples()) {
        const std::string bytes = sampleBytes(sample.name);
        for (const NamedParser parser : kParsers) {
            MemoryImageBytes image(bytes);
            EXPECT_EQ(parser.check(image, everyFormat(machineOf(bytes))), expected(ofFormat(sample.format, parser.format)))
                << sample.name << " as format " << static_cast<int>(parser.format);
            const bool signedImage = std::string_view(sample.name).find("signed") != std::string_view::npos;
            EXPECT_LE(image.largestRead(), signedImage ? kDigestPiece : kLargestPiece) << sample.name;
        }
    }
}

TEST(ProgramImage, AProgramForAMachineThisSystemDoesNotRunIsRefused) {
    const win32::ProgramFormats x86Only{true, false, false, kX8664, false, nullptr};
    struct Case {
        const char* sample;
        win32::ProgramFormats formats;
        bool complete;
    };
    const Case cases[] = {
        {"complete-pe32.exe", x86Only, true},
        {"complete-pe32-plus.exe", x86Only, false},
        {"complete-pe32-plus.exe", everyFormat(), true},
        {"complete-elf64-executable", everyFormat(), true},
        {"complete-elf64-executable", everyFormat({2, 1, 183}), false},
        {"complete-elf64-executable", everyFormat({1, 1, 62}), false},
        {"complete-elf64-executable", everyFormat({2, 2, 62}), false},
        {"foreign-elf32-i386", everyFormat(), false},
        {"foreign-elf32-i386", everyFormat({1, 1, 3}), true},
        {"foreign-elf32-big-endian", everyFormat({1, 1, 3}), false},
        {"foreign-elf64-big-endian", everyFormat(), false},
        {"foreign-elf64-aarch64", everyFormat(), false},
        {"foreign-elf64-aarch64", everyFormat({2, 1, 183}), true},
    };
    for (const Case& c : cases) {
        const std::string bytes = sampleBytes(c.sample);
        MemoryImageBytes image(bytes);
        EXPECT_EQ(checkImage(image, c.formats), expected(c.complete))
            << c.sample << " for ELF machine " << c.formats.elfMachine.machine << " class "
            << int{c.formats.elfMachine.elfClass} << " byte order " << int{c.formats.elfMachine.byteOrder}
            << (c.formats.portableExecutable64 ? ", x64" : ", x86 only");
    }
}

TEST(ProgramImage, ASignedImageIsCompleteExactlyWhenOsslsigncodeFindsItsDigestUnchanged) {
    std::istringstream verdicts(sampleBytes("osslsigncode-verdicts"));
    int signedSamples = 0;
    for (std::string name, verdict; verdicts >> name >> verdict; ++signedSamples) {
        const std::string bytes = sampleBytes(name);
        MemoryImageBytes image(bytes);
        EXPECT_EQ(checkPortableExecutable(image, everyFormat()), expected(verdict == "match"))
            << name << ": osslsigncode finds " << verdict;
    }
    EXPECT_GE(signedSamples, 18);
}

TEST(ProgramImage, AReadThatFailsMakesTheFileUnreadableNotBroken) {
    for (const Sample& sample : samples()) {
        if (sample.format == Format::None) continue;
        const std::string bytes = sampleBytes(sample.name);
        const win32::ProgramFormats every = everyFormat(machineOf(bytes));
        MemoryImageBytes whole(bytes);
        ASSERT_EQ(checkImage(whole, every), ImageCheck::Complete) << sample.name;
        // A read that fails anywhere the check reads is a failure to read, which may pass. A
        // signed image is read whole, so only some of its offsets are tried.
        const std::uint64_t step = whole.furthestEnd() > 4096 ? whole.furthestEnd() / 512 : 1;
        for (std::uint64_t failFrom = 0; failFrom < whole.furthestEnd(); failFrom += step) {
            MemoryImageBytes image(bytes);
            image.failReadsFrom(failFrom);
            EXPECT_EQ(checkImage(image, every), ImageCheck::Unreadable) << sample.name << " failing from " << failFrom;
        }
    }
}

TEST(ProgramImage, AProgramLargerThan4GiBIsCheckedFromItsHeaders) {
    struct Case {
        const char* name;
        NamedParser parser;
    };
    // Their last section or segment ends at 4 GiB + 4 KiB.
    for (const Case c : {Case{"large-pe32.exe", kParsers[0]}, Case{"large-elf64", kParsers[1]}}) {
        const std::string headers = sampleBytes(c.name);
        for (const std::uint64_t size : {k4GiB + 0x1000, k4GiB + 0xFFF, k4GiB, std::uint64_t{0x1000}}) {
            MemoryImageBytes image(headers, size);
            EXPECT_EQ(c.parser.check(image, everyFormat()), expected(size == k4GiB + 0x1000))
                << c.name << " of " << size << " bytes";
            EXPECT_LT(image.bytesRead(), 1024u) << c.name;
        }
    }
}

class ProgramCheck : public TempFolder {
protected:
    // Checks a copy of the sample of that name made size bytes long, sparse past its bytes,
    // with tail written after that.
    win32::BOOL checkCopy(const std::string& name, std::uint64_t size, const std::string& tail = {}) const {
        const stdfs::path copy = std_path(name);
        stdfs::remove(copy);
        stdfs::copy_file(samplePath(name), copy);
        stdfs::resize_file(copy, size);
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(size));
        file.write(tail.data(), static_cast<std::streamsize>(tail.size()));
        file.close();
        EXPECT_EQ(stdfs::file_size(copy), size + tail.size()) << name;
        win32::SetLastError(0);
        return checkProgram(windows_text(copy).c_str());
    }
};

// Whether this system starts programs of the format: on Windows PE images (for x64 where the
// system says it is 64-bit), on Linux ELF programs of the build's own machine and scripts.
bool isNative(Format format) {
    if (windowsBuild())
        return format == Format::PortableExecutable ||
               (format == Format::PortableExecutable64 && win32::programFormats().portableExecutable64);
    static const win32::ElfMachine own = machineOf(sampleBytes("own-program"));
    const bool x8664 = own.elfClass == kX8664.elfClass && own.byteOrder == kX8664.byteOrder && own.machine == kX8664.machine;
    return (format == Format::Elf && x8664) || format == Format::Script;
}

TEST_F(ProgramCheck, TheLinuxBuildTakesELFProgramsOfItsOwnMachine) {
    if (windowsBuild()) GTEST_SKIP() << "Windows starts no ELF programs";
    const win32::ElfMachine own = machineOf(sampleBytes("own-program"));
    const win32::ElfMachine told = win32::programFormats().elfMachine;
    EXPECT_EQ(told.elfClass, own.elfClass);
    EXPECT_EQ(told.byteOrder, own.byteOrder);
    EXPECT_EQ(told.machine, own.machine);
}

TEST_F(ProgramCheck, TakesTheCompleteProgramsOfThisSystemAndRefusesEverythingElse) {
    for (const Sample& sample : samples()) {
        ASSERT_TRUE(stdfs::is_regular_file(samplePath(sample.name))) << sample.name;
        win32::SetLastError(0);
        const std::u16string file = windows_text(samplePath(sample.name));
        if (isNative(sample.format)) {
            EXPECT_TRUE(checkProgram(file.c_str())) << sample.name << ": " << win32::GetLastError();
        } else {
            EXPECT_FALSE(checkProgram(file.c_str())) << sample.name;
            EXPECT_EQ(win32::GetLastError(), win32::ERROR_BAD_EXE_FORMAT) << sample.name;
        }
    }
}

TEST_F(ProgramCheck, ReadsAFileOfMoreThan4GiBInPieces) {
    const bool pe = windowsBuild();
    const std::string large = pe ? "large-pe32.exe" : "large-elf64";
    EXPECT_TRUE(checkCopy(large, k4GiB + 0x1000)) << win32::GetLastError();
    EXPECT_FALSE(checkCopy(large, k4GiB + 0xFFF));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_BAD_EXE_FORMAT);

    // Headers read from across 4 GiB on.
    const std::string far = pe ? "far-pe32.exe" : "far-elf64";
    const std::string tail = sampleBytes(far + ".tail");
    EXPECT_TRUE(checkCopy(far, kFarHeaders, tail)) << win32::GetLastError();
    for (const std::string& broken : {tail.substr(0, tail.size() - 1), sampleBytes(far + ".broken-tail")}) {
        EXPECT_FALSE(checkCopy(far, kFarHeaders, broken));
        EXPECT_EQ(win32::GetLastError(), win32::ERROR_BAD_EXE_FORMAT);
    }
}

TEST_F(ProgramCheck, AFileItCannotReadFailsWithTheErrorOfTheRead) {
    make_folder(std_path(u"folder"));
    struct Case {
        std::u16string_view name;
        win32::DWORD error;
    };
    for (const Case c : {Case{u"missing", win32::ERROR_FILE_NOT_FOUND},
                         Case{u"missing/launcher.exe", win32::ERROR_PATH_NOT_FOUND},
                         Case{u"folder", win32::ERROR_ACCESS_DENIED}}) {
        win32::SetLastError(0);
        EXPECT_FALSE(checkProgram(windows_path(c.name).c_str()));
        EXPECT_EQ(win32::GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(ProgramCheck, AReadThatComesBackShortOrFailsLeavesItsErrorNotBadFormat) {
    // A script, which is read up to its end for its first line.
    const std::u16string file = windows_text(samplePath("complete-script"));
    const std::uint64_t size = stdfs::file_size(samplePath("complete-script"));
    struct Case {
        const char* name;
        win32::DWORD access;
        std::uint64_t size;
        win32::DWORD error;
    };
    // A file that shrank since its size was taken reads short at its end; a handle opened
    // for writing only fails every read.
    for (const Case c : {Case{"shrunk", win32::GENERIC_READ, size + 4096,
                              win32::ERROR_HANDLE_EOF},
                         Case{"not readable", win32::GENERIC_WRITE, size, win32::ERROR_ACCESS_DENIED}}) {
        const win32::FileHandle handle(win32::CreateFileW(file.c_str(), c.access, win32::FILE_SHARE_READ, nullptr,
                                                          win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(handle.valid()) << c.name << ": " << win32::GetLastError();
        win32::SetLastError(0);
        EXPECT_FALSE(checkOpenProgram(handle.get(), c.size, everyFormat())) << c.name;
        EXPECT_EQ(win32::GetLastError(), c.error) << c.name;
    }
}

TEST_F(ProgramCheck, SharesTheFileWithAWriterThatHasItOpen) {
    stdfs::copy_file(samplePath("own-program"), std_path(u"new \u00e4\u20ac\U0001D11E"));
    const std::u16string file = windows_path(u"new \u00e4\u20ac\U0001D11E");
    // A downloader that lets others read the file while it still holds it for writing.
    const win32::FileHandle writer(win32::CreateFileW(file.c_str(), win32::GENERIC_WRITE, win32::FILE_SHARE_READ,
                                                      nullptr, win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL,
                                                      nullptr));
    ASSERT_TRUE(writer.valid()) << win32::GetLastError();
    EXPECT_TRUE(checkProgram(file.c_str())) << win32::GetLastError();
}

}  // namespace
}  // namespace veltrane::updater
