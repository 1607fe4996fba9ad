// The N variant of the key exchange: the sender knows the recipient's static public key and
// sends one packet, its ephemeral public key.
#include <hydrogen.h>

#include <cstdlib>

#include "hydrogen/random_source.h"
#include "hydrogen/x25519.h"

namespace {

static_assert(hydro_kx_N_PACKET1BYTES == hydrogen::kX25519Bytes);

// rx and tx from the shared secret: mix it into the all-zero chaining key, then derive the
// two session keys. The transcript hash the library also keeps feeds into neither.
void sessionKeys(uint8_t firstKey[hydro_kx_SESSIONKEYBYTES], uint8_t secondKey[hydro_kx_SESSIONKEYBYTES],
                 const uint8_t dh[hydrogen::kX25519Bytes]) {
    const uint8_t zeroChainingKey[hydro_hash_KEYBYTES] = {};
    uint8_t ckK[2 * hydro_hash_KEYBYTES];
    hydro_hash_hash(ckK, sizeof ckK, dh, hydrogen::kX25519Bytes, "kdf_ck_k", zeroChainingKey);
    const uint8_t* ck = ckK;
    hydro_kdf_derive_from_key(firstKey, hydro_kx_SESSIONKEYBYTES, 0, "hydro_kx", ck);
    hydro_kdf_derive_from_key(secondKey, hydro_kx_SESSIONKEYBYTES, 1, "hydro_kx", ck);
}

}  // namespace

void hydro_kx_keygen(hydro_kx_keypair* static_kp) {
    if (!hydrogen::randomBytes(static_kp->sk, sizeof static_kp->sk) ||
        !hydrogen::x25519(static_kp->pk, static_kp->sk, hydrogen::kX25519BasePoint)) {
        std::abort();
    }
}

int hydro_kx_n_1(hydro_kx_session_keypair* kp, uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t*, const uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES]) {
    uint8_t ephemeralSecret[hydrogen::kX25519Bytes];
    if (!hydrogen::randomBytes(ephemeralSecret, sizeof ephemeralSecret)) return -1;
    if (!hydrogen::x25519(packet1, ephemeralSecret, hydrogen::kX25519BasePoint)) return -1;
    uint8_t dh[hydrogen::kX25519Bytes];
    if (!hydrogen::x25519(dh, ephemeralSecret, peer_static_pk)) return -1;
    sessionKeys(kp->rx, kp->tx, dh);
    return 0;
}

int hydro_kx_n_2(hydro_kx_session_keypair* kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t*, const hydro_kx_keypair* static_kp) {
    uint8_t dh[hydrogen::kX25519Bytes];
    if (!hydrogen::x25519(dh, static_kp->sk, packet1)) return -1;
    sessionKeys(kp->tx, kp->rx, dh);
    return 0;
}
