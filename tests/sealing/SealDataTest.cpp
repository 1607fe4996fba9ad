// Sealed data payloads, opened again with the recipient's key as the log reader does.
#include "logging/SealData.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "logging/SealSettings.h"
#include "tests/hydrogen/Vectors.h"
#include "tests/sealing/SealingFixture.h"
#include "tools/sealed-log/KeyFile.h"

namespace veltrane::test {
namespace {

using logging::DataSealer;
using logging::kDataSaveFailedPayload;
using sealedlog::LogOpener;

// Every byte value, line breaks and NUL included.
std::string textOfLength(std::size_t length) {
    std::string text(length, '\0');
    // Since 31 is odd, 256 neighbouring positions give 256 different bytes: 7, 38, 69 and so on up
    // to 255 at position 8, then 30 after the wrap. Shorter texts hold only some of the values.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 31 + 7);
    return text;
}

bool isLowercaseHex(std::string_view digits) {
    // True for an empty string as well; uppercase digits are refused.
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST_F(Sealing, PayloadsOpenForEveryShortLengthAndForLargeTexts) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    LogOpener opener(recipient(), logging::sealContext);
    std::vector<std::size_t> lengths;
    // Length 0 is included: an empty text still gives a complete payload of 142 characters.
    for (std::size_t n = 0; n <= 100; ++n) lengths.push_back(n);
    // Lengths just below, at and just above 64 KiB show mistakes by one at that size.
    for (std::size_t n : {64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 1024 * 1024}) lengths.push_back(n);
    for (std::size_t n : lengths) {
        const std::string text = textOfLength(n);
        const std::string payload = sealer.seal(text);
        // 142 is the marker (6), the packet (64), the nonce (40) and the tag (32). Each byte of
        // text adds two digits, so 100 bytes give 342 characters.
        ASSERT_EQ(payload.size(), 142 + 2 * n);
        EXPECT_EQ(payload.substr(0, 6), "[DATA]");
        EXPECT_TRUE(isLowercaseHex(std::string_view(payload).substr(6))) << "length " << n;
        const LogOpener::Line opened = opener.openLine(payload);
        ASSERT_EQ(opened.status, LogOpener::Status::opened) << "length " << n;
        EXPECT_EQ(opened.text, text) << "length " << n;
    }
}

TEST_F(Sealing, RecordsOfOneSealerShareTheExchangeAndNothingElse) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    const std::string first = sealer.seal("same text");
    const std::string second = sealer.seal("same text");
    // The first 70 characters are the marker and the packet. The sealer makes its key exchange
    // once and repeats the packet in each record, so a record can be opened without the ones
    // before it.
    EXPECT_EQ(first.substr(0, 70), second.substr(0, 70));
    // Each encryption draws its own 20-byte nonce, which starts the ciphertext.
    EXPECT_NE(first.substr(70, 40), second.substr(70, 40));
    EXPECT_NE(first.substr(70), second.substr(70));

    // A new sealer makes an exchange of its own, so its packet differs even for the same recipient
    // and text.
    DataSealer another(recipientPublicKey(), logging::sealContext);
    EXPECT_NE(another.seal("same text").substr(6, 64), first.substr(6, 64));
}

TEST_F(Sealing, ChangingAnyRegionOfAPayloadStopsItOpening) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    const std::string payload = sealer.seal("a text of some length to seal");
    struct Region {
        const char* name;
        std::size_t begin;
        std::size_t end;
    };
    // Offsets count characters of the payload, with end one past the last. Together the regions
    // cover everything after the marker without a gap.
    const Region regions[] = {
        {"packet", 6, 70},
        {"synthetic nonce", 70, 110},
        {"tag", 110, 142},
        {"encrypted text", 142, payload.size()},
    };
    for (const Region& region : regions) {
        // Changes the first, a middle and the last digit of each region; for the packet these are
        // 6, 38 and 69.
        for (std::size_t pos : {region.begin, (region.begin + region.end) / 2, region.end - 1}) {
            std::string changed = payload;
            // The new character is a hex digit and differs from the old one whatever that was. The
            // payload so keeps its form, and the refusal must come from decryption.
            changed[pos] = changed[pos] == '0' ? '1' : '0';
            // A new opener for each change, so that no earlier line can affect the result.
            LogOpener opener(recipient(), logging::sealContext);
            EXPECT_EQ(opener.openLine(changed).status, LogOpener::Status::notAuthentic)
                << region.name << " at " << pos;
        }
    }
    LogOpener opener(recipient(), logging::sealContext);
    // Two digits are one whole byte, so the shortened and the lengthened payload are still well
    // formed and only authentication can refuse them.
    EXPECT_EQ(opener.openLine(payload.substr(0, payload.size() - 2)).status, LogOpener::Status::notAuthentic);
    EXPECT_EQ(opener.openLine(payload + "00").status, LogOpener::Status::notAuthentic);
    EXPECT_EQ(opener.openLine(payload).status, LogOpener::Status::opened);
}

TEST_F(Sealing, AnotherKeyOrContextDoesNotOpen) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    const std::string payload = sealer.seal("for one recipient only");
    hydro_kx_keypair other;
    hydro_kx_keygen(&other);
    EXPECT_EQ(LogOpener(other, logging::sealContext).openLine(payload).status, LogOpener::Status::notAuthentic);
    // libhydrogen contexts are eight bytes long, and this one has that length too, so only its
    // content is wrong.
    EXPECT_EQ(LogOpener(recipient(), "othercxt").openLine(payload).status, LogOpener::Status::notAuthentic);
}

// These keys allow no usable exchange. The sealer must then answer with the fixed failure payload,
// and the text to be sealed must not appear in the log in its place.
TEST(SealingFailure, RecipientKeysOfSmallOrderFailEveryRecord) {
    std::vector<std::string> keys;
    for (const Json& c : vectors()["kx_n_fail"].items()) keys.push_back(c["point"].text());
    for (const Json& c : vectors()["x25519"]["fail"].items()) keys.push_back(c["public"].text());
    for (const std::string& key : keys) {
        DataSealer sealer(key, logging::sealContext);
        // Several records, because a failed exchange is tried again by the next one: the later
        // tries must fail as well.
        for (int record = 0; record < 3; ++record) EXPECT_EQ(sealer.seal("secret text"), kDataSaveFailedPayload) << key;
    }
}

// The program's own sealer, with the build's key.
TEST(ProcessSealer, SealsForTheBuildsRecipient) {
    const std::string first = logging::sealData("first record");
    const std::string second = logging::sealData("second record");
    // "first record" has 12 bytes, so the payload has 142 + 24 = 166 characters.
    ASSERT_EQ(first.size(), 142 + 2 * std::string("first record").size());
    // Both calls go through one sealer that lives on between them, hence the same packet.
    EXPECT_EQ(first.substr(0, 70), second.substr(0, 70));

    // If the file cannot be read, the content stays empty, the parser refuses it and the assertion
    // below shows its message.
    std::ifstream file(VELTRANE_DEVELOPMENT_SECRET_KEY_FILE, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    std::string error;
    const std::optional<hydro_kx_keypair> development = sealedlog::parseSecretKeyFile(content.str(), error);
    ASSERT_TRUE(development) << error;
    // The recipient is a setting of the build, and opening needs the matching secret key. With
    // another recipient the test is skipped here, after the checks of length and shared packet
    // have run.
    if (sealedlog::publicKeyText(*development) != logging::recipientPublicKey) {
        GTEST_SKIP() << "this build seals for another recipient than the development key";
    }
    LogOpener opener(*development, logging::sealContext);
    EXPECT_EQ(opener.openLine(first).text, "first record");
    EXPECT_EQ(opener.openLine(second).text, "second record");
}

}  // namespace
}  // namespace veltrane::test
