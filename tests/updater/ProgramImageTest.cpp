// The check that a new version is a complete program, over the samples that
// tests/e2e/programs.py makes at build time: complete and broken PE images and ELF programs,
// scripts, text, signed images cut inside their certificate table, and the build's own
// updater. Both parsers run on both builds; checkProgram takes this system's formats.
#include <filesystem>
#include <fstream>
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
// The checks read headers in pieces no larger than this, whatever the file.
constexpr std::uint64_t kLargestPiece = 256;

enum class Format { None, PortableExecutable, Elf, Script };

struct Sample {
    const char* name;
    Format format;
};

// The format of the build's own programs.
Format ownFormat() { return win32::programFormats().portableExecutable ? Format::PortableExecutable : Format::Elf; }

std::vector<Sample> samples() {
    std::vector<Sample> all = {
        {"complete-pe32.exe", Format::PortableExecutable},
        {"complete-pe32-plus.exe", Format::PortableExecutable},
        {"complete-pe32-signed.exe", Format::PortableExecutable},
        {"complete-pe32-trailing-data.exe", Format::PortableExecutable},
        {"complete-elf64-executable", Format::Elf},
        {"complete-elf64-position-independent", Format::Elf},
        {"complete-elf32-big-endian", Format::Elf},
        {"complete-elf64-trailing-data", Format::Elf},
        {"complete-script", Format::Script},
        {"own-program", ownFormat()},
    };
    for (const char* broken : {
             "broken-empty",
             "broken-html-page.exe",
             "broken-script-behind-byte-order-mark",
             "broken-one-hash",
             "broken-shell-comment",
             "broken-pe32-cut-in-dos-header.exe",
             "broken-pe32-cut-in-nt-headers.exe",
             "broken-pe32-cut-in-section-table.exe",
             "broken-pe32-cut-in-text.exe",
             "broken-pe32-cut-in-last-byte.exe",
             "broken-pe32-signed-cut-in-certificate-table-0.exe",
             "broken-pe32-signed-cut-in-certificate-table-1.exe",
             "broken-pe32-signed-cut-in-certificate-table-2.exe",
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
             "broken-elf-unknown-class",
             "broken-elf-unknown-byte-order",
             "broken-own-program-first-kilobyte",
         })
        all.push_back({broken, Format::None});
    if (ownFormat() == Format::PortableExecutable) {
        all.push_back({"own-program-signed.exe", Format::PortableExecutable});
        all.push_back({"broken-own-program-signed-cut-in-certificate-table.exe", Format::None});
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

bool isNative(Format format) {
    const win32::ProgramFormats native = win32::programFormats();
    return (format == Format::PortableExecutable && native.portableExecutable) ||
           (format == Format::Elf && native.elf) || (format == Format::Script && native.script);
}

TEST(ProgramImage, EachParserTakesExactlyTheCompleteProgramsOfItsFormat) {
    for (const Sample& sample : samples()) {
        const std::string bytes = sampleBytes(sample.name);
        struct Parser {
            Format format;
            ImageCheck (*check)(ImageBytes&);
        };
        for (const Parser parser : {Parser{Format::PortableExecutable, checkPortableExecutable},
                                    Parser{Format::Elf, checkElfProgram}, Parser{Format::Script, checkScript}}) {
            MemoryImageBytes image(bytes);
            EXPECT_EQ(parser.check(image), expected(sample.format == parser.format))
                << sample.name << " as format " << static_cast<int>(parser.format);
            EXPECT_LE(image.largestRead(), kLargestPiece) << sample.name;
        }
    }
}

TEST(ProgramImage, AReadThatFailsMakesTheFileUnreadableNotBroken) {
    for (const Sample& sample : samples()) {
        if (sample.format == Format::None) continue;
        const std::string bytes = sampleBytes(sample.name);
        const win32::ProgramFormats every{true, true, true};
        MemoryImageBytes whole(bytes);
        ASSERT_EQ(checkImage(whole, every), ImageCheck::Complete) << sample.name;
        // A read that fails anywhere the check reads is a failure to read, which may pass.
        for (std::uint64_t failFrom = 0; failFrom < whole.furthestEnd(); ++failFrom) {
            MemoryImageBytes image(bytes);
            image.failReadsFrom(failFrom);
            EXPECT_EQ(checkImage(image, every), ImageCheck::Unreadable) << sample.name << " failing from " << failFrom;
        }
    }
}

TEST(ProgramImage, AProgramLargerThan4GiBIsCheckedFromItsHeaders) {
    struct Case {
        const char* name;
        ImageCheck (*check)(ImageBytes&);
    };
    // Their last section or segment ends at 4 GiB + 4 KiB.
    for (const Case c : {Case{"large-pe32.exe", checkPortableExecutable}, Case{"large-elf64", checkElfProgram}}) {
        const std::string headers = sampleBytes(c.name);
        for (const std::uint64_t size : {k4GiB + 0x1000, k4GiB + 0xFFF, k4GiB, std::uint64_t{0x1000}}) {
            MemoryImageBytes image(headers, size);
            EXPECT_EQ(c.check(image), expected(size == k4GiB + 0x1000)) << c.name << " of " << size << " bytes";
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
    const bool pe = ownFormat() == Format::PortableExecutable;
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
