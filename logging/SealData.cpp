// Sealing of data records: one N-variant key exchange per process, one secret box per record.
#include "logging/SealData.h"

#include <vector>

#include "logging/SealSettings.h"

namespace logging {

// The payload layout, and so every reader, depends on these sizes.
static_assert(hydro_kx_N_PACKET1BYTES == 32, "a libhydrogen with the 32-byte N packet is needed");
static_assert(hydro_secretbox_HEADERBYTES == 36);
static_assert(sealContext.size() == hydro_secretbox_CONTEXTBYTES);
static_assert(recipientPublicKey.size() == 2 * hydro_kx_PUBLICKEYBYTES);

std::string DataSealer::seal(std::string_view text) {
    if (!sealInitialised_) {
        std::uint8_t recipient[hydro_kx_PUBLICKEYBYTES] = {};
        hydro_hex2bin(recipient, sizeof recipient, recipientPublicKey_.data(), recipientPublicKey_.size(),
                      nullptr, nullptr);
        if (hydro_kx_n_1(&kxKeys_, kxPacket_, nullptr, recipient) != 0) return std::string(kDataSaveFailedPayload);
        sealInitialised_ = true;
    }

    std::vector<std::uint8_t> box(text.size() + hydro_secretbox_HEADERBYTES);
    // Only our own implementation can fail here, when the system gives no random nonce.
    if (hydro_secretbox_encrypt(box.data(), text.data(), text.size(), kDataMessageId, context_.data(),
                                kxKeys_.tx) != 0) {
        return std::string(kDataSaveFailedPayload);
    }

    const std::size_t packetDigits = 2 * sizeof kxPacket_;
    const std::size_t boxDigits = 2 * box.size();
    // One more for the terminator hydro_bin2hex writes.
    std::string payload(kDataPayloadMarker.size() + packetDigits + boxDigits + 1, '\0');
    payload.replace(0, kDataPayloadMarker.size(), kDataPayloadMarker);
    char* digits = payload.data() + kDataPayloadMarker.size();
    hydro_bin2hex(digits, packetDigits + 1, kxPacket_, sizeof kxPacket_);
    hydro_bin2hex(digits + packetDigits, boxDigits + 1, box.data(), box.size());
    payload.pop_back();
    return payload;
}

namespace {
DataSealer processSealer(recipientPublicKey, sealContext);
}  // namespace

std::string sealData(std::string_view text) { return processSealer.seal(text); }

}  // namespace logging
