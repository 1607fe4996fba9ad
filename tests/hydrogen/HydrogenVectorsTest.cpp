// The library interface against the reference vectors: everything that does not need a
// chosen random value, so these hold for the installed library as well as for ours.
#include <hydrogen.h>

#include <cstring>

#include <gtest/gtest.h>

#include "tests/hydrogen/Bytes.h"
#include "tests/hydrogen/Vectors.h"

namespace veltrane::test {
namespace {

// Feeds recorded inputs to the libhydrogen calls and compares what comes back with the recorded
// results. Each vector test looks up its section of the JSON that vectors() parsed, decodes hex
// into Bytes, makes the call and compares the result, usually as hex again. Encryption and key
// generation draw random values, so they are tested by round trip or by agreement between the two
// sides. Where later lines read a call's output, its return code is mostly checked with ASSERT
// first. The tests share nothing but the parsed vectors, which they only read, so their order does
// not matter.
Bytes sessionKey(const uint8_t (&key)[hydro_kx_SESSIONKEYBYTES]) { return Bytes(key, key + sizeof key); }

// The copy lengths come from the destination arrays, so each named member must decode to at least
// as many bytes as its array holds.
hydro_kx_keypair keyPair(const Json& v, const char* publicName, const char* secretName) {
    hydro_kx_keypair pair;
    const Bytes pk = bytesFromHex(v[publicName].text());
    const Bytes sk = bytesFromHex(v[secretName].text());
    std::memcpy(pair.pk, pk.data(), sizeof pair.pk);
    std::memcpy(pair.sk, sk.data(), sizeof pair.sk);
    return pair;
}

TEST(HydrogenVectors, Hash) {
    const Json& v = vectors()["hash"];
    const std::string& context = v["context"].text();
    const Bytes key = bytesFromHex(v["key"].text());
    for (const Json& c : v["cases"].items()) {
        const Bytes msg = bytesFromHex(c["msg"].text());
        // The vector's size is the requested hash length: the call gets out.size(), so each case's
        // out_len decides how much is produced and compared.
        Bytes out(static_cast<std::size_t>(c["out_len"].integer()));
        const bool keyed = c["keyed"].boolean();
        // The context goes in without a length because the library reads a fixed eight bytes from
        // it. A null key selects unkeyed hashing.
        ASSERT_EQ(hydro_hash_hash(out.data(), out.size(), msg.data(), msg.size(), context.data(),
                                  keyed ? key.data() : nullptr), 0);
        EXPECT_EQ(hexOf(out), c["out"].text()) << "keyed " << keyed << ", length " << msg.size();
    }
    // The message is empty and the key absent in every one of these calls, so only the output
    // length differs between them.
    for (const Json& length : v["rejected_out_lens"].items()) {
        Bytes out(static_cast<std::size_t>(length.integer()));
        EXPECT_EQ(hydro_hash_hash(out.data(), out.size(), "", 0, context.data(), nullptr), -1);
    }
}

TEST(HydrogenVectors, KeyDerivation) {
    const Json& v = vectors()["kdf"];
    const Bytes key = bytesFromHex(v["key"].text());
    for (const Json& c : v["cases"].items()) {
        Bytes subkey(static_cast<std::size_t>(c["subkey_len"].integer()));
        // The id is read with unsignedInteger() because it spans the full 64 bits; integer() would
        // clamp values above the signed maximum.
        ASSERT_EQ(hydro_kdf_derive_from_key(subkey.data(), subkey.size(), c["subkey_id"].unsignedInteger(),
                                            c["context"].text().data(), key.data()), 0);
        EXPECT_EQ(hexOf(subkey), c["subkey"].text()) << c["subkey_id_hex"].text();
    }
    // The shortest subkey the library derives is 16 bytes, so 15 is the nearest length below the
    // limit.
    uint8_t tooShort[15];
    EXPECT_EQ(hydro_kdf_derive_from_key(tooShort, sizeof tooShort, 0, "hydro_kx", key.data()), -1);
}

TEST(HydrogenVectors, RecipientSideOfTheExchange) {
    const Json& v = vectors()["kx_n"];
    const hydro_kx_keypair recipient = keyPair(v, "recipient_public", "recipient_secret");
    const Bytes packet = bytesFromHex(v["packet1"].text());
    hydro_kx_session_keypair keys;
    // The null argument is the optional pre-shared key. The recipient needs just the packet and
    // its own key pair to derive both session keys.
    ASSERT_EQ(hydro_kx_n_2(&keys, packet.data(), nullptr, &recipient), 0);
    EXPECT_EQ(hexOf(sessionKey(keys.rx)), v["recipient_rx"].text());
    EXPECT_EQ(hexOf(sessionKey(keys.tx)), v["recipient_tx"].text());
}

// A small-order point gives an all-zero X25519 shared secret whatever the secret key is, so the
// exchange must be refused. Here the point takes the place of the packet's ephemeral public key.
TEST(HydrogenVectors, SmallOrderPacketsFailTheRecipientSide) {
    const hydro_kx_keypair recipient = keyPair(vectors()["kx_n"], "recipient_public", "recipient_secret");
    for (const Json& c : vectors()["kx_n_fail"].items()) {
        const Bytes point = bytesFromHex(c["point"].text());
        hydro_kx_session_keypair keys;
        EXPECT_EQ(hydro_kx_n_2(&keys, point.data(), nullptr, &recipient), -1) << c["comment"].text();
    }
}

// The same points now stand where the recipient's public key belongs, so the sender must notice
// them before it has a usable packet.
TEST(HydrogenVectors, SmallOrderRecipientKeysFailTheSenderSide) {
    for (const Json& c : vectors()["kx_n_fail"].items()) {
        const Bytes point = bytesFromHex(c["point"].text());
        hydro_kx_session_keypair keys;
        uint8_t packet[hydro_kx_N_PACKET1BYTES];
        EXPECT_EQ(hydro_kx_n_1(&keys, packet, nullptr, point.data()), -1) << c["comment"].text();
    }
}

TEST(HydrogenVectors, FreshKeyPairsAgreeOnTheSessionKeys) {
    hydro_kx_keypair recipient;
    hydro_kx_keygen(&recipient);
    hydro_kx_session_keypair sender;
    uint8_t packet[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro_kx_n_1(&sender, packet, nullptr, recipient.pk), 0);
    hydro_kx_session_keypair receiver;
    ASSERT_EQ(hydro_kx_n_2(&receiver, packet, nullptr, &recipient), 0);
    // The directions cross over: what one side sends with, the other receives with. Comparing tx
    // with tx would fail even for a correct exchange.
    EXPECT_EQ(sessionKey(sender.tx), sessionKey(receiver.rx));
    EXPECT_EQ(sessionKey(sender.rx), sessionKey(receiver.tx));
    // The two equalities above would also hold if one key served both directions, so this line
    // rules that out.
    EXPECT_NE(sessionKey(sender.tx), sessionKey(sender.rx));
}

TEST(HydrogenVectors, SecretBoxOpens) {
    const Json& v = vectors()["secretbox"];
    const Bytes key = bytesFromHex(v["key"].text());
    const std::string& context = v["context"].text();
    for (const Json& c : v["cases"].items()) {
        const Bytes ciphertext = bytesFromHex(c["ciphertext"].text());
        // The ciphertext carries a fixed-size header, so the plaintext is shorter by exactly that
        // much. A recorded ciphertext must therefore be at least as long as the header, or the
        // unsigned subtraction wraps.
        Bytes plain(ciphertext.size() - hydro_secretbox_HEADERBYTES);
        ASSERT_EQ(hydro_secretbox_decrypt(plain.data(), ciphertext.data(), ciphertext.size(),
                                          c["msg_id"].unsignedInteger(), context.data(), key.data()),
                  0)
            << "length " << plain.size();
        EXPECT_EQ(hexOf(plain), c["msg"].text());
    }
}

TEST(HydrogenVectors, SecretBoxRejectsAlteredInput) {
    const Json& v = vectors()["secretbox"];
    const Bytes key = bytesFromHex(v["key"].text());
    for (const Json& c : v["must_fail"].items()) {
        const Bytes ciphertext = bytesFromHex(c["ciphertext"].text());
        // The filler is not zero, so wiped bytes can be told from bytes that were never written.
        // The extra byte keeps the buffer from being empty when the ciphertext is.
        Bytes plain(ciphertext.size() + 1, 0xee);
        EXPECT_EQ(hydro_secretbox_decrypt(plain.data(), ciphertext.data(), ciphertext.size(),
                                          c["msg_id"].unsignedInteger(), c["context"].text().data(), key.data()),
                  -1)
            << c["comment"].text();
        // A ciphertext shorter than the header has no message part, and the subtraction below
        // would wrap. For those cases the return code is the whole check.
        if (ciphertext.size() >= hydro_secretbox_HEADERBYTES) {
            // What was decrypted before the check is wiped.
            const std::size_t n = ciphertext.size() - hydro_secretbox_HEADERBYTES;
            EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n)), Bytes(n, 0))
                << c["comment"].text();
        }
    }
}

TEST(HydrogenVectors, SecretBoxRoundTripsInPlace) {
    const Bytes key = bytesFromHex(vectors()["secretbox"]["key"].text());
    // Besides the empty and the long message, the lengths sit on and beside multiples of 16, where
    // a block-wise cipher changes from partial to full blocks.
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 1000}) {
        Bytes message(length);
        // The bytes wrap modulo 256, so index 37 gives 259, stored as 3. The pattern makes a
        // shifted or swapped block show up in the comparison.
        for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i * 7);
        Bytes buffer = message;
        buffer.resize(length + hydro_secretbox_HEADERBYTES);
        // Source and destination are the same address, so the message has to move up to make room
        // for the header without being overwritten first. The buffer was enlarged for that, while
        // the separate message copy stays intact for the final comparison.
        ASSERT_EQ(hydro_secretbox_encrypt(buffer.data(), buffer.data(), length, 0, "vtlogdat", key.data()), 0);
        Bytes plain(length);
        ASSERT_EQ(hydro_secretbox_decrypt(plain.data(), buffer.data(), buffer.size(), 0, "vtlogdat", key.data()), 0);
        EXPECT_EQ(plain, message) << "length " << length;
    }
}

TEST(HydrogenVectors, HexDecoding) {
    for (const Json& c : vectors()["hex2bin"].items()) {
        const std::string& text = c["text"].text();
        // The comparison with buffer_after covers the whole buffer, so the filler shows which
        // bytes the decoder left alone, also when it fails.
        Bytes buffer(static_cast<std::size_t>(c["bin_maxlen"].integer()), 0xee);
        EXPECT_EQ(hydro_hex2bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, nullptr),
                  c["ret"].integer())
            << c["comment"].text();
        EXPECT_EQ(hexOf(buffer), c["buffer_after"].text()) << c["comment"].text();
    }
}

TEST(HydrogenVectors, HexDecodingWithIgnoredCharactersAndAnEndPointer) {
    uint8_t buffer[4];
    const std::string spaced = "d3 2e:bd";
    // The fifth argument lists the characters to skip between bytes. The result counts decoded
    // bytes, here 3 of the 4 available, so only those three are compared.
    EXPECT_EQ(hydro_hex2bin(buffer, sizeof buffer, spaced.data(), spaced.size(), ": ", nullptr), 3);
    EXPECT_EQ(hexOf(buffer, 3), "d32ebd");
    // Ignored characters may not split the digits of one byte.
    const std::string split = "d 3";
    EXPECT_EQ(hydro_hex2bin(buffer, sizeof buffer, split.data(), split.size(), " ", nullptr), -1);

    const std::string stopped = "0a1bzz";
    const char* end = nullptr;
    // With an end pointer, a foreign character ends decoding without an error: four digits give
    // two bytes, and end points at the first z, offset 4.
    EXPECT_EQ(hydro_hex2bin(buffer, sizeof buffer, stopped.data(), stopped.size(), nullptr, &end), 2);
    EXPECT_EQ(end, stopped.data() + 4);
    const std::string odd = "0a1";
    EXPECT_EQ(hydro_hex2bin(buffer, sizeof buffer, odd.data(), odd.size(), nullptr, &end), -1);
    // The lone third digit makes the call fail, and end points at that digit, offset 2, rather
    // than past it.
    EXPECT_EQ(end, odd.data() + 2);
}

TEST(HydrogenVectors, HexEncoding) {
    for (const Json& c : vectors()["bin2hex"].items()) {
        const Bytes bin = bytesFromHex(c["bin"].text());
        // Two digits a byte plus the terminator. The x filler makes the check of the last
        // character prove that the terminator was written, even for empty input, where it is the
        // only character.
        std::string hex(2 * bin.size() + 1, 'x');
        EXPECT_EQ(hydro_bin2hex(hex.data(), hex.size(), bin.data(), bin.size()), hex.data());
        EXPECT_EQ(hex.substr(0, 2 * bin.size()), c["text"].text());
        EXPECT_EQ(hex.back(), '\0');
    }
    // One pass over all 256 byte values checks every digit pair against hexOf, which gives 512
    // digits and leaves one place for the terminator.
    Bytes every(256);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i);
    std::string hex(513, 'x');
    hydro_bin2hex(hex.data(), hex.size(), every.data(), every.size());
    EXPECT_EQ(hex.substr(0, 512), hexOf(every));
}

TEST(HydrogenVectors, PayloadsOfTheReferenceLibraryOpen) {
    const Json& v = vectors()["payloads"];
    const hydro_kx_keypair recipient = keyPair(v, "recipient_public", "recipient_secret");
    const std::string& context = v["context"].text();
    for (const Json& c : v["cases"].items()) {
        const std::string& payload = c["payload"].text();
        // A payload is a six-character tag, then 64 hex digits for the 32-byte exchange packet,
        // then the ciphertext's hex from offset 70 to the end.
        ASSERT_EQ(payload.substr(0, 6), "[DATA]");
        const Bytes packet = bytesFromHex(payload.substr(6, 64));
        const Bytes ciphertext = bytesFromHex(payload.substr(70));
        hydro_kx_session_keypair keys;
        ASSERT_EQ(hydro_kx_n_2(&keys, packet.data(), nullptr, &recipient), 0);
        Bytes plain(ciphertext.size() - hydro_secretbox_HEADERBYTES);
        // The recipient's receiving key opens the box, which ties the exchange and the encryption
        // together. The message id and the context belong to the whole section, not to a case.
        ASSERT_EQ(hydro_secretbox_decrypt(plain.data(), ciphertext.data(), ciphertext.size(),
                                          v["msg_id"].unsignedInteger(), context.data(), keys.rx),
                  0)
            << c["comment"].text();
        EXPECT_EQ(hexOf(plain), c["plaintext"].text()) << c["comment"].text();
    }
}

}  // namespace
}  // namespace veltrane::test
