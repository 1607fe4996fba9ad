// Offsets and sizes are those of the ELF format's headers; a segment's end is compared
// without being added up, so 64-bit fields cannot overflow.
#include "NativeUpdater/windows/ElfProgram.h"

#include <cstring>

namespace veltrane::updater {
namespace {

constexpr std::size_t kIdentSize = 16;
constexpr unsigned char kClass32 = 1;
constexpr unsigned char kClass64 = 2;
constexpr unsigned char kLittleEndian = 1;
constexpr unsigned char kBigEndian = 2;
constexpr unsigned char kCurrentVersion = 1;
constexpr std::uint64_t kExecutable = 2;
constexpr std::uint64_t kDynamic = 3;
// Linux reads the program header table in one piece and refuses one larger than this.
constexpr std::uint64_t kMaxProgramHeaderTable = 65536;

// Where each class keeps the fields checked.
struct Layout {
    std::size_t headerSize;
    std::size_t wordSize;
    std::size_t tableOffsetField;
    // The table's entry size, followed by its entry count.
    std::size_t entrySizeField;
    std::size_t entrySize;
    std::size_t segmentOffsetField;
    std::size_t segmentFileSizeField;
};
constexpr Layout kElf32{52, 4, 28, 42, 32, 4, 16};
constexpr Layout kElf64{64, 8, 32, 54, 56, 8, 32};

const Layout* layoutFor(unsigned char elfClass) {
    if (elfClass == kClass32) return &kElf32;
    if (elfClass == kClass64) return &kElf64;
    return nullptr;
}

}  // namespace

ImageCheck checkElfProgram(ImageBytes& bytes) {
    unsigned char header[kElf64.headerSize];
    if (!bytes.read(0, header, kIdentSize)) return bytes.failure();
    const Layout* layout = layoutFor(header[4]);
    if (std::memcmp(header, "\x7F" "ELF", 4) != 0 || layout == nullptr ||
        (header[5] != kLittleEndian && header[5] != kBigEndian) || header[6] != kCurrentVersion)
        return ImageCheck::NotAProgram;
    if (!bytes.read(kIdentSize, header + kIdentSize, layout->headerSize - kIdentSize)) return bytes.failure();
    const bool bigEndian = header[5] == kBigEndian;
    const auto field = [bigEndian](const unsigned char* at, std::size_t width) {
        return unsignedAt(at, width, bigEndian);
    };

    const std::uint64_t type = field(header + 16, 2);
    const std::uint64_t table = field(header + layout->tableOffsetField, layout->wordSize);
    const std::uint64_t entrySize = field(header + layout->entrySizeField, 2);
    const std::uint64_t entries = field(header + layout->entrySizeField + 2, 2);
    if ((type != kExecutable && type != kDynamic) || entrySize != layout->entrySize || entries == 0 ||
        entries * entrySize > kMaxProgramHeaderTable || !bytes.holds(table, entries * entrySize))
        return ImageCheck::NotAProgram;

    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char segment[kElf64.entrySize];
        if (!bytes.read(table + i * entrySize, segment, layout->entrySize)) return bytes.failure();
        // A segment such as the stack's has no bytes in the file.
        const std::uint64_t fileSize = field(segment + layout->segmentFileSizeField, layout->wordSize);
        if (fileSize != 0 && !bytes.holds(field(segment + layout->segmentOffsetField, layout->wordSize), fileSize))
            return ImageCheck::NotAProgram;
    }
    return ImageCheck::Complete;
}

}  // namespace veltrane::updater
