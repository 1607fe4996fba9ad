// hydro_kdf_derive_from_key: the Gimli sponge over a context, the key and the subkey number.
#include <hydrogen.h>

#include "hydrogen/sponge.h"

int hydro_kdf_derive_from_key(uint8_t* subkey, size_t subkey_len, uint64_t subkey_id,
                              const char ctx[hydro_kdf_CONTEXTBYTES], const uint8_t key[hydro_kdf_KEYBYTES]) {
    if (subkey_len < hydrogen::kSpongeOutputMin || subkey_len > hydrogen::kSpongeOutputMax) return -1;
    hydrogen::Sponge sponge("tmac", ctx);
    sponge.absorbKey(key);
    // A block of its own: 8 (the id length), the id in little-endian order, zeros.
    uint8_t idBlock[16] = {8};
    for (int i = 0; i < 8; ++i) idBlock[1 + i] = static_cast<uint8_t>(subkey_id >> (8 * i));
    sponge.absorb(idBlock, sizeof idBlock);
    sponge.finish(subkey, subkey_len);
    return 0;
}
