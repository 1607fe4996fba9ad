// SHA-1 and SHA-256 digests: the system's on Windows, our own on POSIX, against the standard's
// vectors (FIPS 180-4's examples and the million a's), whole and added in pieces that cross
// blocks.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/hydrogen/Bytes.h"
#include "win32/digest.h"

namespace {

using veltrane::test::hexOf;

// The digest of input added in pieces of piece bytes (all at once for 0).
std::string digestOf(win32::DigestAlgorithm algorithm, const std::string& input, std::size_t piece = 0) {
    win32::Digest digest(algorithm);
    const std::size_t step = piece == 0 ? input.size() : piece;
    for (std::size_t at = 0; at < input.size(); at += step)
        EXPECT_TRUE(digest.add(input.data() + at, std::min(step, input.size() - at)));
    unsigned char out[win32::kLargestDigest];
    EXPECT_TRUE(digest.finish(out));
    return hexOf(out, win32::digestSize(algorithm));
}

TEST(Digest, GivesTheStandardsDigests) {
    struct Vector {
        win32::DigestAlgorithm algorithm;
        std::string input;
        const char* digest;
    };
    constexpr auto kSha1 = win32::DigestAlgorithm::Sha1;
    constexpr auto kSha256 = win32::DigestAlgorithm::Sha256;
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string million(1000000, 'a');
    const Vector vectors[] = {
        {kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kSha256, twoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kSha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {kSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {kSha1, twoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {kSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Vector& v : vectors) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{63},
                                        std::size_t{64}, std::size_t{65}, std::size_t{16384}}) {
            // A million single bytes through the system's call would only be slow.
            if (piece == 1 && v.input.size() > 100000) continue;
            EXPECT_EQ(digestOf(v.algorithm, v.input, piece), v.digest)
                << v.input.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Digest, EveryLengthAroundTheLengthFieldsBlockEdgePadsAlike) {
    // 55 bytes still fit the length in their block, 56 do not: the digests of a message and
    // of the same message added byte by byte agree on either side.
    for (std::size_t length = 50; length <= 130; ++length) {
        const std::string input(length, static_cast<char>('a' + length % 26));
        for (const auto algorithm : {win32::DigestAlgorithm::Sha1, win32::DigestAlgorithm::Sha256})
            EXPECT_EQ(digestOf(algorithm, input), digestOf(algorithm, input, 1)) << length;
    }
}

}  // namespace
