// Our own implementation against the reference vectors that need its internals: the
// permutation, X25519, and the exchange and secret box with chosen random values.
#include <hydrogen.h>

#include <cstring>

#include <gtest/gtest.h>

#include "hydrogen/gimli.h"
#include "hydrogen/random_source.h"
#include "hydrogen/x25519.h"
#include "tests/hydrogen/Bytes.h"
#include "tests/hydrogen/Vectors.h"

namespace veltrane::test {
namespace {

// A random source that hands out chosen bytes, or fails.
Bytes chosenBytes;
// Hands out bytes from the front and removes them, so successive draws get successive parts of
// chosenBytes. A request for more than is left fails and changes neither the buffer nor
// chosenBytes; with chosenBytes empty, every draw of at least one byte fails.
bool chosenSource(void* buffer, std::size_t length) {
    if (length > chosenBytes.size()) return false;
    std::memcpy(buffer, chosenBytes.data(), length);
    chosenBytes.erase(chosenBytes.begin(), chosenBytes.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

// Puts chosenSource in place for the length of each test. A test sets chosenBytes before the call
// that draws from it, or leaves it empty to make that draw fail.
class HydrogenInternals : public ::testing::Test {
protected:
    void SetUp() override { systemSource_ = hydrogen::setRandomSource(chosenSource); }
    void TearDown() override {
        hydrogen::setRandomSource(systemSource_);
        // chosenBytes outlives the fixture; bytes left by one test would otherwise feed the next,
        // and the failure test needs it empty.
        chosenBytes.clear();
    }

private:
    hydrogen::RandomSource systemSource_ = nullptr;
};

TEST_F(HydrogenInternals, Gimli) {
    for (const Json& c : vectors()["gimli"].items()) {
        Bytes state = bytesFromHex(c["state_in"].text());
        // gimli gets only a pointer and works in place, so a state of another length must stop the
        // test before the call.
        ASSERT_EQ(state.size(), hydrogen::kGimliStateBytes);
        hydrogen::gimli(state.data(), static_cast<uint8_t>(c["tag"].integer()));
        EXPECT_EQ(hexOf(state), c["state_out"].text()) << c["comment"].text();
    }
}

TEST_F(HydrogenInternals, X25519) {
    for (const Json& c : vectors()["x25519"]["ok"].items()) {
        const Bytes secret = bytesFromHex(c["secret"].text());
        const Bytes point = bytesFromHex(c["public"].text());
        uint8_t out[hydrogen::kX25519Bytes];
        EXPECT_TRUE(hydrogen::x25519(out, secret.data(), point.data())) << c["comment"].text();
        EXPECT_EQ(hexOf(out, sizeof out), c["out"].text()) << c["comment"].text();
        // These cases also pin the library's base point constant to the point written in the
        // vectors.
        if (c["base_point"].boolean()) {
            EXPECT_EQ(point, Bytes(hydrogen::kX25519BasePoint, hydrogen::kX25519BasePoint + hydrogen::kX25519Bytes));
        }
    }
    for (const Json& c : vectors()["x25519"]["fail"].items()) {
        const Bytes secret = bytesFromHex(c["secret"].text());
        const Bytes point = bytesFromHex(c["public"].text());
        uint8_t out[hydrogen::kX25519Bytes];
        // The filler shows that a refused exchange overwrites the output with zeros, rather than
        // leaving it as it was.
        std::memset(out, 0xee, sizeof out);
        EXPECT_FALSE(hydrogen::x25519(out, secret.data(), point.data())) << c["comment"].text();
        EXPECT_EQ(Bytes(out, out + sizeof out), Bytes(sizeof out, 0)) << c["comment"].text();
    }
}

// Runs the sender's step with the vector's ephemeral secret as its random draw, then recomputes
// the values in between, so that a mismatch shows which stage went wrong.
TEST_F(HydrogenInternals, SenderSideOfTheExchange) {
    const Json& v = vectors()["kx_n"];
    chosenBytes = bytesFromHex(v["ephemeral_secret"].text());
    const Bytes recipientPublic = bytesFromHex(v["recipient_public"].text());
    hydro_kx_session_keypair keys;
    uint8_t packet[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro_kx_n_1(&keys, packet, nullptr, recipientPublic.data()), 0);
    EXPECT_EQ(hexOf(packet, sizeof packet), v["packet1"].text());
    EXPECT_EQ(hexOf(keys.rx, sizeof keys.rx), v["sender_rx"].text());
    EXPECT_EQ(hexOf(keys.tx, sizeof keys.tx), v["sender_tx"].text());
    // The exchange drew exactly the ephemeral secret: a longer draw would have failed, a shorter
    // one would leave bytes here.
    EXPECT_TRUE(chosenBytes.empty());

    const Bytes dh = bytesFromHex(v["dh"].text());
    const Bytes ephemeralSecret = bytesFromHex(v["ephemeral_secret"].text());
    const Bytes recipientSecret = bytesFromHex(v["recipient_secret"].text());
    uint8_t shared[hydrogen::kX25519Bytes];
    // Both ends must reach the same shared secret: the sender from its ephemeral secret and the
    // recipient's public key, the recipient from its own secret and the packet, which serves as
    // the sender's public point.
    ASSERT_TRUE(hydrogen::x25519(shared, ephemeralSecret.data(), recipientPublic.data()));
    EXPECT_EQ(Bytes(shared, shared + sizeof shared), dh);
    ASSERT_TRUE(hydrogen::x25519(shared, recipientSecret.data(), packet));
    EXPECT_EQ(Bytes(shared, shared + sizeof shared), dh);
    const uint8_t zeroKey[hydro_hash_KEYBYTES] = {};
    uint8_t ckK[64];
    ASSERT_EQ(hydro_hash_hash(ckK, sizeof ckK, dh.data(), dh.size(), "kdf_ck_k", zeroKey), 0);
    EXPECT_EQ(hexOf(ckK, sizeof ckK), v["ck_k"].text());
}

TEST_F(HydrogenInternals, KeyPairFromTheRandomSource) {
    const Json& v = vectors()["kx_n"];
    // The key pair's secret is the drawn bytes unchanged, and its public key is derived from them.
    chosenBytes = bytesFromHex(v["recipient_secret"].text());
    hydro_kx_keypair pair;
    hydro_kx_keygen(&pair);
    EXPECT_EQ(hexOf(pair.sk, sizeof pair.sk), v["recipient_secret"].text());
    EXPECT_EQ(hexOf(pair.pk, sizeof pair.pk), v["recipient_public"].text());
}

TEST_F(HydrogenInternals, SecretBoxWithAChosenNonce) {
    const Json& v = vectors()["secretbox"];
    const Bytes key = bytesFromHex(v["key"].text());
    const Bytes iv = bytesFromHex(v["iv"].text());
    for (const Json& c : v["cases"].items()) {
        const Bytes msg = bytesFromHex(c["msg"].text());
        // Refilled for each case, since the encryption before it used up the bytes it drew.
        chosenBytes = iv;
        // The box is longer than its message by a fixed header, so even an empty message gives
        // hydro_secretbox_HEADERBYTES bytes.
        Bytes ciphertext(msg.size() + hydro_secretbox_HEADERBYTES);
        ASSERT_EQ(hydro_secretbox_encrypt(ciphertext.data(), msg.data(), msg.size(), c["msg_id"].unsignedInteger(),
                                          v["context"].text().data(), key.data()),
                  0);
        EXPECT_EQ(hexOf(ciphertext), c["ciphertext"].text()) << "length " << msg.size();
    }
}

// chosenBytes is never filled here, so the first draw of each call fails. Both calls must return
// -1 and leave the outputs checked here as they were, which the 0xee filler makes visible.
TEST_F(HydrogenInternals, AFailingRandomSourceFailsTheExchangeAndTheEncryption) {
    const Bytes recipientPublic = bytesFromHex(vectors()["kx_n"]["recipient_public"].text());
    hydro_kx_session_keypair keys;
    std::memset(&keys, 0xee, sizeof keys);
    uint8_t packet[hydro_kx_N_PACKET1BYTES];
    EXPECT_EQ(hydro_kx_n_1(&keys, packet, nullptr, recipientPublic.data()), -1);
    EXPECT_EQ(Bytes(keys.tx, keys.tx + sizeof keys.tx), Bytes(sizeof keys.tx, 0xee));

    const Bytes key = bytesFromHex(vectors()["secretbox"]["key"].text());
    // Room for the header and the five characters of "text!".
    Bytes ciphertext(hydro_secretbox_HEADERBYTES + 5, 0xee);
    EXPECT_EQ(hydro_secretbox_encrypt(ciphertext.data(), "text!", 5, 0, "vtlogdat", key.data()), -1);
    EXPECT_EQ(ciphertext, Bytes(hydro_secretbox_HEADERBYTES + 5, 0xee));
}

}  // namespace
}  // namespace veltrane::test
