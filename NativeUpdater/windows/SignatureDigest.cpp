// The DER of the signature is walked element by element, each read as it is reached; only
// the path down to the digest is followed, and every other element is stepped over by its
// length. Every length is checked against its enclosing element before it is used.
#include "NativeUpdater/windows/SignatureDigest.h"

#include <algorithm>
#include <cstring>

#include "win32/digest.h"

namespace veltrane::updater {
namespace {

constexpr std::size_t kCertificateHeader = 8;
constexpr std::uint64_t kRevision1 = 0x0100;
constexpr std::uint64_t kRevision2 = 0x0200;
constexpr std::uint64_t kPkcsSignedData = 0x0002;
// The image is read into this buffer, one piece at a time.
constexpr std::size_t kDigestPiece = 16384;

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kObjectIdentifier = 0x06;
constexpr unsigned char kExplicit0 = 0xA0;

// Object identifiers, their DER contents: PKCS#7 signedData, SPC_INDIRECT_DATA, the digests.
constexpr unsigned char kSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr unsigned char kIndirectData[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
constexpr unsigned char kSha1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
constexpr unsigned char kSha256[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr unsigned char kSha384[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
constexpr unsigned char kSha512[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};

struct KnownDigest {
    const unsigned char* identifier;
    std::size_t identifierSize;
    win32::DigestAlgorithm algorithm;
};
constexpr KnownDigest kKnownDigests[] = {{kSha256, sizeof kSha256, win32::DigestAlgorithm::Sha256},
                                         {kSha1, sizeof kSha1, win32::DigestAlgorithm::Sha1},
                                         {kSha384, sizeof kSha384, win32::DigestAlgorithm::Sha384},
                                         {kSha512, sizeof kSha512, win32::DigestAlgorithm::Sha512}};
// Longer than any identifier compared with.
constexpr std::size_t kLongestIdentifier = 16;

// A stretch of the file: from `at` up to `end`.
struct Span {
    std::uint64_t at;
    std::uint64_t end;
};

// Reads the element at the front of span, which must have tag: its contents go to contents
// and span moves past it. False when it is not there whole: NotAProgram, or Unreadable for a
// read that failed (result).
bool takeElement(ImageBytes& bytes, Span& span, unsigned char tag, Span& contents, ImageCheck& result) {
    result = ImageCheck::NotAProgram;
    unsigned char header[6];
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(span.end - span.at, sizeof header));
    if (available < 2) return false;
    if (!bytes.read(span.at, header, available)) {
        result = bytes.failure();
        return false;
    }
    if (header[0] != tag) return false;
    std::uint64_t length = header[1];
    std::size_t headerSize = 2;
    // DER's long form: 0x80 | the count of length bytes; 0x80 alone, BER's indefinite length, is not DER.
    if (length >= 0x80) {
        const std::size_t count = static_cast<std::size_t>(length & 0x7F);
        if (count == 0 || count > 4 || available < 2 + count) return false;
        length = unsignedAt(header + 2, count, true);
        headerSize += count;
    }
    const std::uint64_t start = span.at + headerSize;
    if (length > span.end - start) return false;
    contents = {start, start + length};
    span.at = contents.end;
    return true;
}

// Whether the contents of an element are exactly the bytes expected (at most
// kLongestIdentifier of them).
bool holdsBytes(ImageBytes& bytes, const Span& contents, const unsigned char* expected, std::size_t size,
                ImageCheck& result) {
    result = ImageCheck::NotAProgram;
    unsigned char read[kLongestIdentifier];
    if (contents.end - contents.at != size) return false;
    if (!bytes.read(contents.at, read, size)) {
        result = bytes.failure();
        return false;
    }
    return std::memcmp(read, expected, size) == 0;
}

// One element on the way from the signature's start to its digest: its tag, whether the
// walk goes into it or past it, and the identifier it must hold, if any.
struct Step {
    unsigned char tag;
    bool enter;
    const unsigned char* identifier;
    std::size_t identifierSize;
};
constexpr Step kPathToDigestInfo[] = {
    {kSequence, true, nullptr, 0},                                    // ContentInfo
    {kObjectIdentifier, false, kSignedData, sizeof kSignedData},      //   of signedData
    {kExplicit0, true, nullptr, 0},                                   //   its content:
    {kSequence, true, nullptr, 0},                                    // SignedData
    {kInteger, false, nullptr, 0},                                    //   version
    {kSet, false, nullptr, 0},                                        //   digestAlgorithms
    {kSequence, true, nullptr, 0},                                    //   contentInfo
    {kObjectIdentifier, false, kIndirectData, sizeof kIndirectData},  //     of SpcIndirectDataContent
    {kExplicit0, true, nullptr, 0},                                   //     its content:
    {kSequence, true, nullptr, 0},                                    // SpcIndirectDataContent
    {kSequence, false, nullptr, 0},                                   //   data
    {kSequence, true, nullptr, 0},                                    //   messageDigest, a DigestInfo
};

// The digest inside the signature: its algorithm's identifier (identifier) and the digest
// itself (digest), found in the PKCS#7 at signature.
bool findSignedDigest(ImageBytes& bytes, Span signature, Span& identifier, Span& digest, ImageCheck& result) {
    Span contents{};
    for (const Step& step : kPathToDigestInfo) {
        if (!takeElement(bytes, signature, step.tag, contents, result) ||
            (step.identifier != nullptr && !holdsBytes(bytes, contents, step.identifier, step.identifierSize, result)))
            return false;
        if (step.enter) signature = contents;
    }
    Span algorithm{};
    return takeElement(bytes, signature, kSequence, algorithm, result) &&
           takeElement(bytes, algorithm, kObjectIdentifier, identifier, result) &&
           takeElement(bytes, signature, kOctetString, digest, result);
}

// Adds the bytes of span to digest; false, with result set, when a read or the digest failed.
bool addBytes(ImageBytes& bytes, Span span, win32::Digest& digest, ImageCheck& result) {
    unsigned char piece[kDigestPiece];
    while (span.at < span.end) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(span.end - span.at, sizeof piece));
        if (!bytes.read(span.at, piece, count)) {
            result = bytes.failure();
            return false;
        }
        if (!digest.add(piece, count)) {
            result = ImageCheck::Unreadable;
            return false;
        }
        span.at += count;
    }
    return true;
}

}  // namespace

ImageCheck checkSignatureDigest(ImageBytes& bytes, const SignedImage& image) {
    unsigned char header[kCertificateHeader];
    if (image.certificateTableSize < sizeof header || image.certificateDirectory + 8 > image.certificateTable ||
        image.checksum + 4 > image.certificateDirectory)
        return ImageCheck::NotAProgram;
    if (!bytes.read(image.certificateTable, header, sizeof header)) return bytes.failure();
    const std::uint64_t length = unsignedAt(header, 4);
    const std::uint64_t revision = unsignedAt(header + 4, 2);
    if (length < sizeof header || length > image.certificateTableSize ||
        (revision != kRevision1 && revision != kRevision2) || unsignedAt(header + 6, 2) != kPkcsSignedData)
        return ImageCheck::NotAProgram;

    ImageCheck result = ImageCheck::NotAProgram;
    Span identifier{}, signedDigest{};
    if (!findSignedDigest(bytes, {image.certificateTable + sizeof header, image.certificateTable + length},
                          identifier, signedDigest, result))
        return result;
    const KnownDigest* known = nullptr;
    for (const KnownDigest& candidate : kKnownDigests) {
        if (holdsBytes(bytes, identifier, candidate.identifier, candidate.identifierSize, result)) known = &candidate;
        if (result == ImageCheck::Unreadable) return result;
    }
    // Another algorithm than those known: the signature cannot be checked here.
    if (known == nullptr) return ImageCheck::Complete;
    const win32::DigestAlgorithm algorithm = known->algorithm;
    const std::size_t size = win32::digestSize(algorithm);
    unsigned char expected[win32::kLargestDigest];
    if (signedDigest.end - signedDigest.at != size) return ImageCheck::NotAProgram;
    if (!bytes.read(signedDigest.at, expected, size)) return bytes.failure();

    win32::Digest digest(algorithm);
    unsigned char actual[win32::kLargestDigest];
    for (const Span part : {Span{0, image.checksum}, Span{image.checksum + 4, image.certificateDirectory},
                            Span{image.certificateDirectory + 8, image.certificateTable}}) {
        if (!addBytes(bytes, part, digest, result)) return result;
    }
    if (!digest.finish(actual)) return ImageCheck::Unreadable;
    return std::memcmp(actual, expected, size) == 0 ? ImageCheck::Complete : ImageCheck::NotAProgram;
}

}  // namespace veltrane::updater
