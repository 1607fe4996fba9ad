// Offsets and sizes are those of the PE format's headers; every sum of them is taken in 64
// bits, where fields of at most 32 bits cannot overflow.
#include "NativeUpdater/windows/PortableExecutable.h"

#include "NativeUpdater/windows/SignatureDigest.h"

#include <algorithm>
#include <cstring>

namespace veltrane::updater {
namespace {

constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNtHeadersOffsetField = 0x3C;
constexpr std::size_t kSignatureSize = 4;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectorySize = 8;
constexpr std::size_t kChecksumField = 64;
constexpr std::size_t kSizeOfHeadersField = 60;
// The certificate table's directory holds a file offset, not an address in the image.
constexpr std::uint64_t kCertificateDirectory = 4;

constexpr std::uint64_t kMachineI386 = 0x14C;
constexpr std::uint64_t kMachineAmd64 = 0x8664;
constexpr std::uint64_t kExecutableImage = 0x0002;
constexpr std::uint64_t kDll = 0x2000;

// The optional header of each machine's image: its magic and where its data directories
// start, right after their count.
struct OptionalHeader {
    std::uint64_t magic;
    std::size_t directories;
};
constexpr OptionalHeader kPe32{0x10B, 96};
constexpr OptionalHeader kPe32Plus{0x20B, 112};
// What is read of the optional header: up to the end of the certificate directory.
constexpr std::size_t kOptionalHeaderRead = kPe32Plus.directories + (kCertificateDirectory + 1) * kDirectorySize;

// The layout of the machine's images, for the machines the system runs.
const OptionalHeader* optionalHeaderFor(std::uint64_t machine, const win32::ProgramFormats& formats) {
    if (machine == kMachineI386) return &kPe32;
    if (machine == kMachineAmd64 && formats.portableExecutable64) return &kPe32Plus;
    return nullptr;
}

}  // namespace

ImageCheck checkPortableExecutable(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    unsigned char dos[kDosHeaderSize];
    if (!bytes.read(0, dos, sizeof dos)) return bytes.failure();
    if (dos[0] != 'M' || dos[1] != 'Z') return ImageCheck::NotAProgram;
    const std::uint64_t ntHeaders = unsignedAt(dos + kNtHeadersOffsetField, 4);

    unsigned char nt[kSignatureSize + kFileHeaderSize];
    if (!bytes.read(ntHeaders, nt, sizeof nt)) return bytes.failure();
    if (std::memcmp(nt, "PE\0\0", kSignatureSize) != 0) return ImageCheck::NotAProgram;
    const unsigned char* fileHeader = nt + kSignatureSize;
    const std::uint64_t sections = unsignedAt(fileHeader + 2, 2);
    const std::uint64_t optionalSize = unsignedAt(fileHeader + 16, 2);
    const std::uint64_t characteristics = unsignedAt(fileHeader + 18, 2);
    const OptionalHeader* layout = optionalHeaderFor(unsignedAt(fileHeader, 2), formats);
    if (layout == nullptr || (characteristics & kExecutableImage) == 0 || (characteristics & kDll) != 0 ||
        optionalSize < layout->directories)
        return ImageCheck::NotAProgram;

    const std::uint64_t optionalStart = ntHeaders + sizeof nt;
    const std::uint64_t sectionTable = optionalStart + optionalSize;
    unsigned char optional[kOptionalHeaderRead] = {};
    if (!bytes.read(optionalStart, optional, std::min<std::uint64_t>(optionalSize, sizeof optional)))
        return bytes.failure();
    if (unsignedAt(optional, 2) != layout->magic || !bytes.holds(0, unsignedAt(optional + kSizeOfHeadersField, 4)))
        return ImageCheck::NotAProgram;
    const std::uint64_t directories = unsignedAt(optional + layout->directories - 4, 4);
    if (directories > (optionalSize - layout->directories) / kDirectorySize) return ImageCheck::NotAProgram;
    SignedImage signature{optionalStart + kChecksumField,
                          optionalStart + layout->directories + kCertificateDirectory * kDirectorySize, 0, 0};
    if (directories > kCertificateDirectory) {
        const unsigned char* certificates = optional + (signature.certificateDirectory - optionalStart);
        signature.certificateTable = unsignedAt(certificates, 4);
        signature.certificateTableSize = unsignedAt(certificates + 4, 4);
        if (signature.certificateTableSize != 0 &&
            !bytes.holds(signature.certificateTable, signature.certificateTableSize))
            return ImageCheck::NotAProgram;
    }

    for (std::uint64_t i = 0; i < sections; ++i) {
        unsigned char section[kSectionHeaderSize];
        if (!bytes.read(sectionTable + i * kSectionHeaderSize, section, sizeof section)) return bytes.failure();
        // Uninitialised data has no bytes in the file.
        const std::uint64_t rawSize = unsignedAt(section + 16, 4);
        if (rawSize != 0 && !bytes.holds(unsignedAt(section + 20, 4), rawSize)) return ImageCheck::NotAProgram;
    }
    return signature.certificateTableSize == 0 ? ImageCheck::Complete : checkSignatureDigest(bytes, signature);
}

}  // namespace veltrane::updater
