// libFuzzer target: opening sealed logs. The input is log text, split into lines as the
// sealed-log tool splits it; each line goes through LogOpener, which must neither crash nor
// touch anything outside its payload. The recipient is that of the reference vectors, so that
// their payloads make a seed corpus that opens.
//
// The key exchange of a payload's packet is by far the dearest step, and the opener keeps
// the last one. Each input gets a copy of an opener that has already opened the seeds'
// packet, so that inputs keeping that packet reach the payload's box at once, and every
// input starts from the same state.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <hydrogen.h>

#include "tests/fuzz/fuzz_check.h"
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

using veltrane::fuzz::check;

veltrane::sealedlog::LogOpener primedOpener() {
    // A payload of the seeds, sealed for the reference recipient.
    const char payload[] =
        "[DATA]4f9bb531c2d429de62d6250148df479d2656f701538656a08f7f1794619fe61f7270d30953e92af5655cd3abb5994d3fe24ca5171aa18925b332e05869cb5d78386c1dfe3e7b5db36bcb08de0e0121d4ca8562287a41bdbb806d";
    veltrane::sealedlog::LogOpener opener(referenceRecipient(), "vtlogdat");
    check(opener.openLine(payload).status == veltrane::sealedlog::LogOpener::Status::opened);
    return opener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const veltrane::sealedlog::LogOpener primed = primedOpener();
    veltrane::sealedlog::LogOpener opener = primed;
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
