// libFuzzer target: opening sealed logs. The input is log text, split into lines as the
// sealed-log tool splits it; each line goes through LogOpener, which must neither crash nor
// touch anything outside its payload. The recipient is that of the reference vectors, so that
// their payloads make a seed corpus that opens.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <hydrogen.h>

#include "tools/sealed-log/LogOpener.h"

namespace {

hydro_kx_keypair referenceRecipient() {
    const char secret[] = "17ba9198140ced3f15be8fec52f6efea82fca5041f2fc6b91e54f4d67a00eeae";
    const char publicKey[] = "d32ebd5e1e3b39beaca2b3b51ceb08e0e3564d8337dd2fbcf803c916875a0202";
    hydro_kx_keypair pair;
    hydro_hex2bin(pair.sk, sizeof pair.sk, secret, 64, nullptr, nullptr);
    hydro_hex2bin(pair.pk, sizeof pair.pk, publicKey, 64, nullptr, nullptr);
    return pair;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const hydro_kx_keypair recipient = referenceRecipient();
    veltrane::sealedlog::LogOpener opener(recipient, "vtlogdat");
    std::string_view log(reinterpret_cast<const char*>(data), size);
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        const std::string_view line = log.substr(0, end);
        const veltrane::sealedlog::LogOpener::Line opened = opener.openLine(line);
        const std::size_t payload = line.rfind("[DATA]");
        if (payload == std::string_view::npos) {
            check(opened.status == veltrane::sealedlog::LogOpener::Status::noPayload && opened.text == line);
        } else {
            check(opened.status != veltrane::sealedlog::LogOpener::Status::noPayload);
            check(std::string_view(opened.text).substr(0, payload) == line.substr(0, payload));
        }
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    }
    return 0;
}
