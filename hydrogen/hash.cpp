// hydro_hash_hash: the Gimli sponge over a context, an optional key and the message.
#include <hydrogen.h>

#include "hydrogen/sponge.h"

int hydro_hash_hash(uint8_t* out, size_t out_len, const void* in_, size_t in_len,
                    const char ctx[hydro_hash_CONTEXTBYTES], const uint8_t key[hydro_hash_KEYBYTES]) {
    if (out_len < hydrogen::kSpongeOutputMin || out_len > hydrogen::kSpongeOutputMax) return -1;
    hydrogen::Sponge sponge("kmac", ctx);
    sponge.absorbKey(key);
    sponge.absorb(in_, in_len);
    sponge.finish(out, out_len);
    return 0;
}
