// The sealed-log tool's key files: written and read back, the forms accepted and rejected.
#include "tools/sealed-log/KeyFile.h"

#include <gtest/gtest.h>

#include "tests/hydrogen/Bytes.h"

namespace veltrane::test {
namespace {

using sealedlog::isPublicKeyText;
using sealedlog::parseSecretKeyFile;

// Each key is 32 bytes, written as 64 digits. A key file holds the secret first and the public key
// right after it.
const std::string secretHex = "17b0139304ebb65febca4cca98fb6ac3f665075d254bcd0da4d3365cd81a6970";
const std::string publicHex = "d32ebd5e1e3b39beaca2b3b51ceb08e0e3564d8337dd2fbcf803c916875a0202";

TEST(KeyFile, NewFilesReadBack) {
    hydro_kx_keypair pair;
    hydro_kx_keygen(&pair);
    const std::string text = sealedlog::secretKeyFileText(pair);
    // 64 digits for each of the two keys and one line break.
    ASSERT_EQ(text.size(), 129u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(64, 64), sealedlog::publicKeyText(pair));
    std::string error;
    const std::optional<hydro_kx_keypair> read = parseSecretKeyFile(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(hexOf(read->sk, 32), hexOf(pair.sk, 32));
    EXPECT_EQ(hexOf(read->pk, 32), hexOf(pair.pk, 32));
}

TEST(KeyFile, AcceptedForms) {
    std::string upper = secretHex + publicHex;
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // One line ending may follow the digits, LF or CR LF, or none at all.
    for (const std::string& text : {secretHex + publicHex, secretHex + publicHex + "\n",
                                    secretHex + publicHex + "\r\n", upper}) {
        std::string error;
        const std::optional<hydro_kx_keypair> read = parseSecretKeyFile(text, error);
        ASSERT_TRUE(read) << text;
        // hexOf gives lowercase digits, so the uppercase file must yield the same bytes as the
        // others.
        EXPECT_EQ(hexOf(read->sk, 32), secretHex);
        EXPECT_EQ(hexOf(read->pk, 32), publicHex);
    }
}

TEST(KeyFile, RejectedForms) {
    const std::string both = secretHex + publicHex;
    std::string withNul = both;
    withNul[10] = '\0';
    // The cases with g, NUL and the bytes ff fe keep the length of 128, so only a look at each
    // character rejects them. Two LFs make 130 characters, as many as the accepted CR LF form, so
    // length alone cannot decide there either.
    const std::string cases[] = {
        "",
        "\n",
        secretHex + "\n",                 // the secret alone
        both.substr(1),                   // 127 digits
        both + "0",                       // 129 digits
        both + "\n\n",
        " " + both,
        both.substr(0, 20) + "g" + both.substr(21),
        withNul,
        both.substr(0, 64) + "\xff\xfe" + both.substr(66),
        std::string(5000, 'a'),
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(parseSecretKeyFile(text, error)) << text;
        // Only the beginning of the message is fixed; details may follow it.
        EXPECT_EQ(error.rfind("not a secret key file", 0), 0u) << error;
    }
}

TEST(KeyFile, PublicKeyText) {
    EXPECT_TRUE(isPublicKeyText(publicHex));
    EXPECT_TRUE(isPublicKeyText("D32EBD5E1E3B39BEACA2B3B51CEB08E0E3564D8337DD2FBCF803C916875A0202"));
    // Unlike a key file, this text may not end in a line break. The 0x case and the one ending in
    // z still have 64 characters, so they fail for their characters and not for their length.
    for (const std::string& text : {std::string(), publicHex.substr(2), publicHex + "00", publicHex + "\n",
                                    "0x" + publicHex.substr(2), publicHex.substr(0, 63) + "z"}) {
        EXPECT_FALSE(isPublicKeyText(text)) << text;
    }
}

}  // namespace
}  // namespace veltrane::test
