// SHA-256 digests: the system's on Windows, our own on POSIX, against the standard's vectors
// (FIPS 180-4's examples and the million a's), whole and added in pieces that cross blocks.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "win32/digest.h"

namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// The digest of input added in pieces of piece bytes (all at once for 0).
std::string sha256(const std::string& input, std::size_t piece = 0) {
    win32::Digest digest(win32::DigestAlgorithm::Sha256);
    const std::size_t step = piece == 0 ? input.size() : piece;
    for (std::size_t at = 0; at < input.size(); at += step)
        EXPECT_TRUE(digest.add(input.data() + at, std::min(step, input.size() - at)));
    unsigned char out[win32::kLargestDigest];
    EXPECT_TRUE(digest.finish(out));
    return hex(out, win32::digestSize(win32::DigestAlgorithm::Sha256));
}

TEST(Digest, Sha256GivesTheStandardsDigests) {
    struct Vector {
        std::string input;
        const char* digest;
    };
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{63},
                                        std::size_t{64}, std::size_t{65}, std::size_t{16384}}) {
            // A million single bytes through the system's call would only be slow.
            if (piece == 1 && v.input.size() > 100000) continue;
            EXPECT_EQ(sha256(v.input, piece), v.digest) << v.input.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Digest, EveryLengthAroundTheLengthFieldsBlockEdgePadsAlike) {
    // 55 bytes still fit the length in their block, 56 do not: the digests of a message and
    // of the same message added byte by byte agree on either side.
    for (std::size_t length = 50; length <= 130; ++length) {
        const std::string input(length, static_cast<char>('a' + length % 26));
        EXPECT_EQ(sha256(input), sha256(input, 1)) << length;
    }
}

}  // namespace
