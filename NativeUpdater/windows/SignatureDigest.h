// Whether a signed PE image is the file that was signed: its Authenticode digest against the
// digest its signature holds. Who signed it is not asked: no certificate is looked at.
#pragma once

#include <cstdint>

#include "NativeUpdater/windows/ImageBytes.h"

namespace veltrane::updater {

// Where a signed image keeps what its digest leaves out.
struct SignedImage {
    // The optional header's checksum field, 4 bytes.
    std::uint64_t checksum;
    // The certificate table's directory entry, 8 bytes.
    std::uint64_t certificateDirectory;
    // The certificate table, which lies within the file.
    std::uint64_t certificateTable;
    std::uint64_t certificateTableSize;
};

// Complete when the image's first certificate is an Authenticode signature (PKCS#7
// SignedData of SpcIndirectDataContent) and its digest (SHA-1, SHA-256, SHA-384 or SHA-512) is that of the
// image's bytes before the certificate table, the checksum and the certificate table's entry
// left out, or when it names another algorithm, which the check does not know. NotAProgram when the table holds no such
// signature (a cut or zeroed tail leaves none) or the digests differ. Reads the DER in pieces
// of a few bytes and the image a fixed buffer at a time.
ImageCheck checkSignatureDigest(ImageBytes& bytes, const SignedImage& image);

}  // namespace veltrane::updater
