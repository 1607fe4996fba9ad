// The part of libhydrogen's interface that sealed log payloads need, with the library's names,
// sizes and signatures, so that a build can use the real library in its place. The behaviour
// is that of the library versions whose N-variant first packet is 32 bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define hydro_hash_CONTEXTBYTES 8
#define hydro_hash_KEYBYTES 32
#define hydro_hash_BYTES 32
#define hydro_hash_BYTES_MIN 16
#define hydro_hash_BYTES_MAX 65535

// Hash of in_len bytes into out_len (16..65535) bytes; key may be null for an unkeyed hash,
// which differs from a key of zeros. Returns 0, or -1 for an output length out of range.
int hydro_hash_hash(uint8_t* out, size_t out_len, const void* in_, size_t in_len,
                    const char ctx[hydro_hash_CONTEXTBYTES], const uint8_t key[hydro_hash_KEYBYTES]);

#define hydro_kdf_CONTEXTBYTES 8
#define hydro_kdf_KEYBYTES 32
#define hydro_kdf_BYTES_MIN 16
#define hydro_kdf_BYTES_MAX 65535

// Subkey number subkey_id of subkey_len (16..65535) bytes. Returns 0, or -1 for a length out
// of range.
int hydro_kdf_derive_from_key(uint8_t* subkey, size_t subkey_len, uint64_t subkey_id,
                              const char ctx[hydro_kdf_CONTEXTBYTES], const uint8_t key[hydro_kdf_KEYBYTES]);

#define hydro_secretbox_CONTEXTBYTES 8
#define hydro_secretbox_HEADERBYTES (20 + 16)
#define hydro_secretbox_KEYBYTES 32

// Writes mlen + hydro_secretbox_HEADERBYTES bytes to c: synthetic nonce, tag, encrypted
// message. c may be the same buffer as m_. Returns 0; -1 only if the random source failed,
// and then c is left untouched.
int hydro_secretbox_encrypt(uint8_t* c, const void* m_, size_t mlen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]);

// Verifies and decrypts clen bytes of c into clen - hydro_secretbox_HEADERBYTES bytes of m_.
// Returns 0, or -1 when c is too short or not authentic; the output is then all zeros.
int hydro_secretbox_decrypt(void* m_, const uint8_t* c, size_t clen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES])
    __attribute__((warn_unused_result));

#define hydro_kx_SESSIONKEYBYTES 32
#define hydro_kx_PUBLICKEYBYTES 32
#define hydro_kx_SECRETKEYBYTES 32
#define hydro_kx_PSKBYTES 32
#define hydro_kx_N_PACKET1BYTES 32

typedef struct hydro_kx_keypair {
    uint8_t pk[hydro_kx_PUBLICKEYBYTES];
    uint8_t sk[hydro_kx_SECRETKEYBYTES];
} hydro_kx_keypair;

typedef struct hydro_kx_session_keypair {
    uint8_t rx[hydro_kx_SESSIONKEYBYTES];
    uint8_t tx[hydro_kx_SESSIONKEYBYTES];
} hydro_kx_session_keypair;

// A new static key pair. Stops the process if the random source fails, as the library does.
void hydro_kx_keygen(hydro_kx_keypair* static_kp);

// Sender side of the one-message exchange with the recipient's static public key: fills
// packet1 and the session keys. Returns -1, without session keys, when the random source
// fails or the key is a point of small order. The pre-shared key (may be null) does not
// change the session keys.
int hydro_kx_n_1(hydro_kx_session_keypair* kp, uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES],
                 const uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES]);

// Recipient side: the session keys from packet1 and the static key pair; the recipient's rx
// is the sender's tx. Returns -1 when packet1 is a point of small order.
int hydro_kx_n_2(hydro_kx_session_keypair* kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES], const hydro_kx_keypair* static_kp);

// Lowercase hexadecimal of bin_len bytes, NUL-terminated; hex_maxlen must exceed 2 * bin_len
// (the process stops otherwise). Returns hex.
char* hydro_bin2hex(char* hex, size_t hex_maxlen, const uint8_t* bin, size_t bin_len);

// Decodes hexadecimal digits of either case into at most bin_maxlen bytes, writing each byte
// as soon as its two digits are read. Characters of ignore (may be null) are skipped between
// bytes. Without hex_end_p the whole text must be digits (or ignored); with it, decoding stops
// at the first other character and *hex_end_p points to it. Returns the number of bytes, or
// -1 for an odd number of digits, a stray character or too many digits; bytes written before
// the error stay in bin.
int hydro_hex2bin(uint8_t* bin, size_t bin_maxlen, const char* hex, size_t hex_len,
                  const char* ignore, const char** hex_end_p);

#ifdef __cplusplus
}
#endif
