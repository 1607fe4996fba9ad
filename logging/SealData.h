// Sealed data payloads: log text encrypted for the one recipient whose public key the build
// names, so that only the holder of its secret key can read it.
//
// A payload is "[DATA]", the 64 lowercase hexadecimal digits of the key-exchange packet, then
// the 2n + 72 digits of the secret box of the n-byte text (synthetic nonce, tag, encrypted
// text): 142 + 2n characters. When sealing fails it is "[DATA SAVE FAILED]" instead, and the
// text is written in no form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <hydrogen.h>

namespace logging {

inline constexpr std::string_view kDataPayloadMarker = "[DATA]";
inline constexpr std::string_view kDataSaveFailedPayload = "[DATA SAVE FAILED]";
// The secret-box message id of every payload.
inline constexpr std::uint64_t kDataMessageId = 0;

// Seals texts for one recipient. The key exchange is made at the first text and kept; after a
// failed exchange the next text tries again. Every text then costs one encryption, each with
// its own random nonce, so all payloads of one sealer share their first 70 characters.
// Not synchronised: one thread at a time.
class DataSealer {
public:
    // recipientPublicKey: 64 hexadecimal digits; context: hydro_secretbox_CONTEXTBYTES
    // characters. Both must outlive the sealer.
    constexpr DataSealer(std::string_view recipientPublicKey, std::string_view context)
        : recipientPublicKey_(recipientPublicKey), context_(context) {}

    std::string seal(std::string_view text);

private:
    std::string_view recipientPublicKey_;
    std::string_view context_;
    bool sealInitialised_ = false;
    hydro_kx_session_keypair kxKeys_ = {};
    std::uint8_t kxPacket_[hydro_kx_N_PACKET1BYTES] = {};
};

// Seals text for the build's recipient and context, with the process-wide sealer, which
// nothing touches before the first data record.
std::string sealData(std::string_view text);

}  // namespace logging
