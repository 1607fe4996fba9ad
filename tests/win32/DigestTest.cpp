// SHA-1 and SHA-2 digests: the system's on Windows, our own on POSIX, against the standard's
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
    constexpr auto kSha384 = win32::DigestAlgorithm::Sha384;
    constexpr auto kSha512 = win32::DigestAlgorithm::Sha512;
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The two-block messages of 448 and 896 bits: the length field of the 896-bit one starts
    // a 128-byte block's second half.
    const std::string twoWideBlocks = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                      "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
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
        {kSha256, twoWideBlocks, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {kSha1, twoWideBlocks, "a49b2446a02c645bf419f995b67091253a04a259"},
        {kSha384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {kSha384, twoBlocks,
         "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
        {kSha384, twoWideBlocks,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {kSha384, million,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
        {kSha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {kSha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {kSha512, twoWideBlocks,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {kSha512, million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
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
    // 55 bytes still fit the length in a 64-byte block, 56 do not (111 and 112 in a 128-byte
    // one): the digests of a message and of the same message added byte by byte agree on
    // either side.
    for (std::size_t length = 50; length <= 250; ++length) {
        const std::string input(length, static_cast<char>('a' + length % 26));
        for (const auto algorithm : {win32::DigestAlgorithm::Sha1, win32::DigestAlgorithm::Sha256,
                                     win32::DigestAlgorithm::Sha384, win32::DigestAlgorithm::Sha512})
            EXPECT_EQ(digestOf(algorithm, input), digestOf(algorithm, input, 1)) << length;
    }
}

}  // namespace
