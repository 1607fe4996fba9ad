// The key texts of the sealed-log tool. A secret key file holds one line: the 64 hexadecimal
// digits of the secret key followed by the 64 of its public key, lowercase as written (either
// case is read), with an optional line ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <hydrogen.h>

namespace veltrane::sealedlog {

// The whole content of a new secret key file, "\n" included.
std::string secretKeyFileText(const hydro_kx_keypair& keyPair);

// The key pair of a secret key file's content, or nullopt with the reason in error.
std::optional<hydro_kx_keypair> parseSecretKeyFile(std::string_view text, std::string& error);

// Whether text is a public key: exactly 64 hexadecimal digits of either case.
bool isPublicKeyText(std::string_view text);

// Lowercase hexadecimal of a public key.
std::string publicKeyText(const hydro_kx_keypair& keyPair);

}  // namespace veltrane::sealedlog
