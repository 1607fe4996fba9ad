// Opening sealed logs: payloads replaced by their text, malformed ones marked, other lines kept.
#include "tools/sealed-log/LogOpener.h"

#include <cstring>

#include <gtest/gtest.h>

#include "logging/SealData.h"
#include "logging/SealSettings.h"
#include "tests/hydrogen/Bytes.h"
#include "tests/hydrogen/Vectors.h"
#include "tests/sealing/SealingFixture.h"

namespace veltrane::test {
namespace {

using logging::DataSealer;
using sealedlog::LogOpener;
using Status = LogOpener::Status;

const std::string prefix = "[Info: 2021-03-04 05:06:07.0891234: Example(122)] ";

TEST_F(Sealing, LinesWithoutPayloadsStayAsTheyAre) {
    LogOpener opener(recipient(), logging::sealContext);
    // The marker that starts a payload is "[DATA]" with its closing bracket, so "[DATA SAVE
    // FAILED]" and a cut-off "[DATA" do not count. The binary line is given with a length because
    // a plain literal would end at its NUL.
    const std::string lines[] = {
        "",
        "\r",
        prefix + "Backing up previous version of the launcher...",
        prefix + "[DATA SAVE FAILED]",
        prefix + "[DATA SAVE FAILED]\r",
        std::string("binary \0\x01\xff\x1a bytes\r", 17),
        "[DATA",
    };
    for (const std::string& line : lines) {
        const LogOpener::Line opened = opener.openLine(line);
        EXPECT_EQ(opened.status, Status::noPayload) << line;
        EXPECT_EQ(opened.text, line);
    }
}

TEST_F(Sealing, PayloadsAreReplacedByTheirTextKeepingPrefixAndLineEnding) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    LogOpener opener(recipient(), logging::sealContext);
    // The text holds a line break, the marker and a final CR. All of them are hex digits while
    // sealed, so they must not disturb the search for the marker or the line ending.
    const std::string text = "two\nlines with a [DATA] marker\r";
    const std::string payload = sealer.seal(text);

    const LogOpener::Line plain = opener.openLine(prefix + payload);
    EXPECT_EQ(plain.status, Status::opened);
    EXPECT_EQ(plain.text, prefix + text);
    // The CR belongs to the line and not to the payload: it is taken off before opening and put
    // back after the text. The result here ends in two CRs, the text's own and the line's.
    const LogOpener::Line windows = opener.openLine(prefix + payload + "\r");
    EXPECT_EQ(windows.status, Status::opened);
    EXPECT_EQ(windows.text, prefix + text + "\r");
    // A "[DATA]" in the prefix is not the payload's.
    EXPECT_EQ(opener.openLine("[DATA]" + prefix + payload).text, "[DATA]" + prefix + text);
}

TEST_F(Sealing, MalformedPayloadsAreMarked) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    // Skips the six characters of "[DATA]". For these four bytes of text 144 digits remain: 64 of
    // the packet, 40 of the nonce, 32 of the tag and 8 of the text.
    const std::string digits = sealer.seal("text").substr(6);
    std::string nonDigit = digits;
    nonDigit[100] = 'g';
    // A payload needs at least 64 + 72 = 136 digits, so 64 + 71 is one short. Dropping the last
    // digit leaves an odd count, which cannot be whole bytes. The others hold a character that is
    // no hex digit; the LF counts as one, since only the CR added below is the line's ending.
    const std::string cases[] = {
        "",
        digits.substr(0, 64),
        digits.substr(0, 64 + 71),
        digits.substr(0, digits.size() - 1),
        nonDigit,
        digits + " trailing words",
        digits + "\n",
        " " + digits,
        std::string(100000, '0') + "x",
    };
    LogOpener opener(recipient(), logging::sealContext);
    for (const std::string& payload : cases) {
        const LogOpener::Line opened = opener.openLine(prefix + "[DATA]" + payload + "\r");
        // Malformed is decided by the form alone. Digits of the right form that fail to decrypt
        // are reported as notAuthentic instead, though both get the same replacement text.
        EXPECT_EQ(opened.status, Status::malformed) << payload;
        EXPECT_EQ(opened.text, prefix + "[DATA UNREADABLE]\r");
    }
}

TEST_F(Sealing, PacketsOfSmallOrderDoNotOpen) {
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    const std::string payload = sealer.seal("text");
    LogOpener opener(recipient(), logging::sealContext);
    // With a point of small order, X25519 gives the same all-zero result for every secret key, so
    // an exchange with such a packet has to be refused.
    for (const Json& c : vectors()["kx_n_fail"].items()) {
        // Offset 70 is past the marker (6) and the packet (64). Only the packet is exchanged, so
        // the line keeps its form and must fail as notAuthentic, not as malformed.
        const std::string changed = "[DATA]" + c["point"].text() + payload.substr(70);
        const LogOpener::Line opened = opener.openLine(changed);
        EXPECT_EQ(opened.status, Status::notAuthentic) << c["comment"].text();
        EXPECT_EQ(opened.text, "[DATA UNREADABLE]");
    }
    // The same opener must still open the unchanged payload after the refused ones.
    EXPECT_EQ(opener.openLine(payload).status, Status::opened);
}

TEST(LogOpenerReference, PayloadsSealedByTheReferenceLibraryOpen) {
    const Json& v = vectors()["payloads"];
    hydro_kx_keypair recipient;
    const Bytes sk = bytesFromHex(v["recipient_secret"].text());
    const Bytes pk = bytesFromHex(v["recipient_public"].text());
    // The length comes from the destination, so the hex in the vectors must decode to at least 32
    // bytes for each key.
    std::memcpy(recipient.sk, sk.data(), sizeof recipient.sk);
    std::memcpy(recipient.pk, pk.data(), sizeof recipient.pk);
    // Keys and context come from the vectors, because these payloads were not sealed for the
    // fixture's recipient.
    LogOpener opener(recipient, v["context"].text());
    for (const Json& c : v["cases"].items()) {
        const LogOpener::Line opened = opener.openLine(prefix + c["payload"].text() + "\r");
        ASSERT_EQ(opened.status, Status::opened) << c["comment"].text();
        // The vectors give the plain text in hex. Building the string from a range keeps NUL bytes
        // that a C string would end at.
        const Bytes plain = bytesFromHex(c["plaintext"].text());
        EXPECT_EQ(opened.text, prefix + std::string(plain.begin(), plain.end()) + "\r");
    }
}

}  // namespace
}  // namespace veltrane::test
