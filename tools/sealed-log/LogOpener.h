// Opening sealed logs: every payload "[DATA]..." is replaced by the text it seals.
//
// A data record's payload is the rest of its line, so in each line the last "[DATA]" starts
// the payload and a final "\r" (a Windows line ending) is kept after it. A payload that is
// malformed, or that does not open with the recipient's key, becomes kUnreadablePayload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <hydrogen.h>

namespace veltrane::sealedlog {

inline constexpr std::string_view kUnreadablePayload = "[DATA UNREADABLE]";

class LogOpener {
public:
    // context: hydro_secretbox_CONTEXTBYTES characters, that of the program that sealed.
    LogOpener(const hydro_kx_keypair& recipient, std::string_view context);

    enum class Status { noPayload, opened, malformed, notAuthentic };
    struct Line {
        std::string text;
        Status status;
    };

    // line comes without its "\n".
    Line openLine(std::string_view line);

private:
    Status openPayload(std::string_view digits, std::string& text);

    hydro_kx_keypair recipient_;
    std::string context_;
    // The exchange of the last packet that opened; the payloads of one run all share it.
    bool haveSession_ = false;
    std::uint8_t packet_[hydro_kx_N_PACKET1BYTES] = {};
    hydro_kx_session_keypair session_ = {};
};

}  // namespace veltrane::sealedlog
