// Message digests (SHA-1, SHA-256, SHA-384, SHA-512): on Windows the system's own (bcrypt, loaded from the system folder), on
// POSIX our own implementation, so that both builds check the same digests.
#pragma once

#include <cstddef>
#include <memory>

namespace win32 {

enum class DigestAlgorithm { Sha1, Sha256, Sha384, Sha512 };

// The largest digest of any algorithm, in bytes.
constexpr std::size_t kLargestDigest = 64;

// The size of the algorithm's digest in bytes.
constexpr std::size_t digestSize(DigestAlgorithm algorithm) {
    return algorithm == DigestAlgorithm::Sha1     ? 20
           : algorithm == DigestAlgorithm::Sha256 ? 32
           : algorithm == DigestAlgorithm::Sha384 ? 48
                                                  : 64;
}

// A digest of the bytes added to it, piece by piece.
class Digest {
public:
    explicit Digest(DigestAlgorithm algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    // Adds count bytes; false, with the last error set, when the system's hashing could not be
    // had or failed, and then for every later call.
    bool add(const void* bytes, std::size_t count);
    // Writes the digest of everything added, digestSize() bytes, to out; false as for add.
    // Nothing may be added afterwards.
    bool finish(unsigned char* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace win32
