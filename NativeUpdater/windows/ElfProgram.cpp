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
constexpr std::uint64_t kDynamicSegment = 2;
constexpr std::uint64_t kInterpreterSegment = 3;
constexpr std::uint64_t kDynamicEnd = 0;
constexpr std::uint64_t kDynamicFlags1 = 0x6FFFFFFB;
constexpr std::uint64_t kPositionIndependent = 0x08000000;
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

class Fields {
public:
    Fields(const Layout& layout, bool bigEndian) : layout_(layout), bigEndian_(bigEndian) {}
    std::uint64_t at(const unsigned char* bytes, std::size_t width) const { return unsignedAt(bytes, width, bigEndian_); }
    std::uint64_t word(const unsigned char* bytes) const { return at(bytes, layout_.wordSize); }

private:
    const Layout& layout_;
    bool bigEndian_;
};

// Whether the dynamic section, size bytes at offset, sets DF_1_PIE: Complete when it does,
// NotAProgram when it does not. Its entries are two words each, read up to DT_NULL.
ImageCheck checkPositionIndependent(ImageBytes& bytes, const Layout& layout, const Fields& fields,
                                    std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t entrySize = 2 * layout.wordSize;
    for (std::uint64_t at = 0; size - at >= entrySize; at += entrySize) {
        unsigned char entry[16];
        if (!bytes.read(offset + at, entry, entrySize)) return bytes.failure();
        const std::uint64_t tag = fields.word(entry);
        if (tag == kDynamicEnd) break;
        if (tag == kDynamicFlags1) {
            return (fields.word(entry + layout.wordSize) & kPositionIndependent) != 0 ? ImageCheck::Complete
                                                                                     : ImageCheck::NotAProgram;
        }
    }
    return ImageCheck::NotAProgram;
}

}  // namespace

ImageCheck checkElfProgram(ImageBytes& bytes, const win32::ElfMachine& machine) {
    unsigned char header[kElf64.headerSize];
    if (!bytes.read(0, header, kIdentSize)) return bytes.failure();
    const Layout* layout = layoutFor(header[4]);
    if (std::memcmp(header, "\x7F" "ELF", 4) != 0 || layout == nullptr ||
        (header[5] != kLittleEndian && header[5] != kBigEndian) || header[6] != kCurrentVersion ||
        header[4] != machine.elfClass || header[5] != machine.byteOrder)
        return ImageCheck::NotAProgram;
    if (!bytes.read(kIdentSize, header + kIdentSize, layout->headerSize - kIdentSize)) return bytes.failure();
    const Fields fields(*layout, header[5] == kBigEndian);

    const std::uint64_t type = fields.at(header + 16, 2);
    const std::uint64_t table = fields.word(header + layout->tableOffsetField);
    const std::uint64_t entrySize = fields.at(header + layout->entrySizeField, 2);
    const std::uint64_t entries = fields.at(header + layout->entrySizeField + 2, 2);
    if ((type != kExecutable && type != kDynamic) || fields.at(header + 18, 2) != machine.machine ||
        entrySize != layout->entrySize || entries == 0 || entries * entrySize > kMaxProgramHeaderTable ||
        !bytes.holds(table, entries * entrySize))
        return ImageCheck::NotAProgram;

    bool interpreter = false;
    std::uint64_t dynamicOffset = 0;
    std::uint64_t dynamicSize = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char segment[kElf64.entrySize];
        if (!bytes.read(table + i * entrySize, segment, layout->entrySize)) return bytes.failure();
        // A segment such as the stack's has no bytes in the file.
        const std::uint64_t offset = fields.word(segment + layout->segmentOffsetField);
        const std::uint64_t fileSize = fields.word(segment + layout->segmentFileSizeField);
        if (fileSize != 0 && !bytes.holds(offset, fileSize)) return ImageCheck::NotAProgram;
        const std::uint64_t kind = fields.at(segment, 4);
        interpreter |= kind == kInterpreterSegment;
        if (kind == kDynamicSegment) {
            dynamicOffset = offset;
            dynamicSize = fileSize;
        }
    }
    if (type == kExecutable || interpreter) return ImageCheck::Complete;
    return checkPositionIndependent(bytes, *layout, fields, dynamicOffset, dynamicSize);
}

}  // namespace veltrane::updater
