// Digests from bcrypt, loaded from the system folder: the programs import nothing but the
// kernel and the C runtime.
#include "win32/digest.h"

#include "win32/windows/system_library.h"

#include <bcrypt.h>

namespace win32 {
namespace {

// The calls of Windows Vista's bcrypt, as one digest uses them.
struct Bcrypt {
    // decltype takes each signature from the SDK header without referring to the function itself,
    // so calls are type-checked and nothing is linked from bcrypt.
    SystemFunction<decltype(::BCryptOpenAlgorithmProvider)> open{L"bcrypt.dll", "BCryptOpenAlgorithmProvider"};
    SystemFunction<decltype(::BCryptCloseAlgorithmProvider)> close{L"bcrypt.dll", "BCryptCloseAlgorithmProvider"};
    SystemFunction<decltype(::BCryptCreateHash)> create{L"bcrypt.dll", "BCryptCreateHash"};
    SystemFunction<decltype(::BCryptHashData)> hash{L"bcrypt.dll", "BCryptHashData"};
    SystemFunction<decltype(::BCryptFinishHash)> finish{L"bcrypt.dll", "BCryptFinishHash"};
    SystemFunction<decltype(::BCryptDestroyHash)> destroy{L"bcrypt.dll", "BCryptDestroyHash"};

    // Needs all six, so that a digest never gets as far as calling through a null pointer.
    bool loaded() const {
        return open.get() != nullptr && close.get() != nullptr && create.get() != nullptr && hash.get() != nullptr &&
               finish.get() != nullptr && destroy.get() != nullptr;
    }
};

// Built by the first digest and shared by the later ones; C++ makes this initialisation happen
// once even when threads race to it.
const Bcrypt& bcrypt() {
    static const Bcrypt functions;
    return functions;
}

// bcrypt answers with NTSTATUS values, which are no Win32 errors.
bool succeeded(NTSTATUS status) {
    // NTSTATUS is signed and its failures have the top bit set: 0xC000000D is negative and fails,
    // 0 passes.
    if (status >= 0) return true;
    ::SetLastError(ERROR_GEN_FAILURE);
    return false;
}

}  // namespace

struct Digest::State {
    explicit State(DigestAlgorithm kind) : size(digestSize(kind)) {
        const Bcrypt& b = bcrypt();
        const wchar_t* name = kind == DigestAlgorithm::Sha1     ? BCRYPT_SHA1_ALGORITHM
                              : kind == DigestAlgorithm::Sha256 ? BCRYPT_SHA256_ALGORITHM
                              : kind == DigestAlgorithm::Sha384 ? BCRYPT_SHA384_ALGORITHM
                                                                : BCRYPT_SHA512_ALGORITHM;
        // Stops at the first step that fails, so a handle stays null unless its own step was
        // reached.
        usable = b.loaded() && succeeded(b.open.get()(&algorithm, name, nullptr, 0)) &&
                 succeeded(b.create.get()(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
        error = usable ? ERROR_SUCCESS : ::GetLastError();
    }
    // The hash goes before the provider it was made from. Null handles are skipped, which also
    // keeps this from calling functions that were not loaded.
    ~State() {
        if (hash != nullptr) bcrypt().destroy.get()(hash);
        if (algorithm != nullptr) bcrypt().close.get()(algorithm, 0);
    }
    // Keeps the first failure: later calls skip bcrypt and set that same error again, whatever has
    // changed the thread's last error in between.
    bool fail() {
        if (usable) error = ::GetLastError();
        usable = false;
        ::SetLastError(error);
        return false;
    }

    std::size_t size;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool usable = false;
    DWORD error = ERROR_SUCCESS;
};

Digest::Digest(DigestAlgorithm algorithm) : state_(std::make_unique<State>(algorithm)) {}
// Defaulted here because unique_ptr needs the complete State to destroy it.
Digest::~Digest() = default;

bool Digest::add(const void* bytes, std::size_t count) {
    if (!state_->usable) return state_->fail();
    // BCryptHashData only reads its input, whatever its declaration says.
    auto* input = static_cast<PUCHAR>(const_cast<void*>(bytes));
    return succeeded(bcrypt().hash.get()(state_->hash, input, static_cast<ULONG>(count), 0)) || state_->fail();
}

bool Digest::finish(unsigned char* out) {
    if (!state_->usable) return state_->fail();
    // out must have room for size bytes, which for SHA-256 is 32; nothing here measures the
    // buffer.
    return succeeded(bcrypt().finish.get()(state_->hash, out, static_cast<ULONG>(state_->size), 0)) ||
           state_->fail();
}

}  // namespace win32
