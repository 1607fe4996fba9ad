// Key texts. Secret digits go through hydro_hex2bin and hydro_bin2hex, which do not branch on
// the digits' values.
#include "tools/sealed-log/KeyFile.h"

namespace veltrane::sealedlog {
namespace {

// parseSecretKeyFile cuts the line at this one length for both halves, so it relies on secret and
// public keys having equal size.
constexpr std::size_t kKeyDigits = 2 * hydro_kx_PUBLICKEYBYTES;

std::string hexOf(const uint8_t* bytes, std::size_t size) {
    // hydro_bin2hex also writes a closing NUL, so 32 bytes need 65 characters here; pop_back then
    // drops the NUL and leaves 64.
    std::string hex(2 * size + 1, '\0');
    hydro_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

bool decode(std::string_view digits, uint8_t* out, std::size_t size) {
    // The length is compared first, so a short or long text never reaches the conversion; a
    // character that is no hexadecimal digit makes the returned byte count differ from size.
    return digits.size() == 2 * size &&
           hydro_hex2bin(out, size, digits.data(), digits.size(), nullptr, nullptr) == static_cast<int>(size);
}

}  // namespace

std::string secretKeyFileText(const hydro_kx_keypair& keyPair) {
    return hexOf(keyPair.sk, sizeof keyPair.sk) + publicKeyText(keyPair) + "\n";
}

std::optional<hydro_kx_keypair> parseSecretKeyFile(std::string_view text, std::string& error) {
    // At most one line ending goes. "\r\n" is tested before "\n", or the "\r" would stay and 128
    // digits would count as 129 characters.
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
        text.remove_suffix(2);
    } else if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    if (text.size() != 2 * kKeyDigits) {
        error = "not a secret key file: it must hold one line of " + std::to_string(2 * kKeyDigits) +
                " hexadecimal digits";
        return std::nullopt;
    }
    hydro_kx_keypair keyPair;
    // Same order as secretKeyFileText writes: secret half first, then public.
    if (!decode(text.substr(0, kKeyDigits), keyPair.sk, sizeof keyPair.sk) ||
        !decode(text.substr(kKeyDigits), keyPair.pk, sizeof keyPair.pk)) {
        error = "not a secret key file: it holds characters that are not hexadecimal digits";
        return std::nullopt;
    }
    return keyPair;
}

bool isPublicKeyText(std::string_view text) {
    uint8_t key[hydro_kx_PUBLICKEYBYTES];
    return decode(text, key, sizeof key);
}

std::string publicKeyText(const hydro_kx_keypair& keyPair) { return hexOf(keyPair.pk, sizeof keyPair.pk); }

}  // namespace veltrane::sealedlog
