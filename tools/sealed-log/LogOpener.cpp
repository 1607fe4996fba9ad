// Opening a log line: a payload replaced by the text it seals, or by the unreadable mark.
#include "tools/sealed-log/LogOpener.h"

#include <cstring>
#include <vector>

#include "logging/SealData.h"

namespace veltrane::sealedlog {
namespace {
constexpr std::size_t kPacketDigits = 2 * hydro_kx_N_PACKET1BYTES;
}  // namespace

LogOpener::LogOpener(const hydro_kx_keypair& recipient, std::string_view context)
    : recipient_(recipient), context_(context) {}

LogOpener::Line LogOpener::openLine(std::string_view line) {
    // Searching from the end keeps an earlier marker as plain text: in "a [DATA]b [DATA]ff" the
    // payload is "ff" and "a [DATA]b " is copied unchanged.
    const std::size_t start = line.rfind(logging::kDataPayloadMarker);
    if (start == std::string_view::npos) return {std::string(line), Status::noPayload};

    std::string_view payload = line.substr(start + logging::kDataPayloadMarker.size());
    std::string_view ending;
    // Taken off before decoding, since a trailing "\r" would make the digit count odd and the
    // payload malformed.
    if (!payload.empty() && payload.back() == '\r') {
        ending = payload.substr(payload.size() - 1);
        payload.remove_suffix(1);
    }
    std::string text;
    const Status status = openPayload(payload, text);
    Line result{std::string(line.substr(0, start)), status};
    // text counts only when the status is opened; openPayload may already have resized it before a
    // failed decryption.
    result.text += status == Status::opened ? text : std::string(kUnreadablePayload);
    result.text += ending;
    return result;
}

LogOpener::Status LogOpener::openPayload(std::string_view digits, std::string& text) {
    // A box holding an empty text is exactly one header long, so that is the minimum. This check
    // also keeps the two size subtractions below from wrapping around.
    if (digits.size() < kPacketDigits + 2 * hydro_secretbox_HEADERBYTES || digits.size() % 2 != 0) {
        return Status::malformed;
    }
    const std::size_t boxDigits = digits.size() - kPacketDigits;
    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    std::vector<std::uint8_t> box(boxDigits / 2);
    if (hydro_hex2bin(packet, sizeof packet, digits.data(), kPacketDigits, nullptr, nullptr) !=
            static_cast<int>(sizeof packet) ||
        hydro_hex2bin(box.data(), box.size(), digits.data() + kPacketDigits, boxDigits, nullptr, nullptr) !=
            static_cast<int>(box.size())) {
        return Status::malformed;
    }

    // The key exchange is repeated only when the packet differs from the cached one. haveSession_
    // covers the first call, before packet_ holds a packet.
    if (!haveSession_ || std::memcmp(packet, packet_, sizeof packet) != 0) {
        hydro_kx_session_keypair session;
        // The result goes into a local first, so a rejected packet leaves the cached packet and
        // session paired and usable for later lines.
        if (hydro_kx_n_2(&session, packet, nullptr, &recipient_) != 0) return Status::notAuthentic;
        std::memcpy(packet_, packet, sizeof packet);
        session_ = session;
        haveSession_ = true;
    }

    text.assign(box.size() - hydro_secretbox_HEADERBYTES, '\0');
    // Message id and context must equal those used for sealing, or decryption fails even with the
    // right key. The session stays cached after such a failure.
    if (hydro_secretbox_decrypt(text.data(), box.data(), box.size(), logging::kDataMessageId, context_.data(),
                                session_.rx) != 0) {
        return Status::notAuthentic;
    }
    return Status::opened;
}

}  // namespace veltrane::sealedlog
