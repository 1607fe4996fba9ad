// A file's bytes in memory, as the tests and the fuzzer hand them to the checks of a new
// version: the bytes given, then zeros up to the size given, so that a test can hold only the
// headers of a file of many gigabytes. It notes what the checks read, and can fail every read
// that reaches a given offset, as a failing disk would.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "NativeUpdater/windows/ImageBytes.h"

namespace veltrane::updater {

class MemoryImageBytes final : public ImageBytes {
public:
    explicit MemoryImageBytes(std::string_view bytes) : MemoryImageBytes(bytes, bytes.size()) {}
    MemoryImageBytes(std::string_view bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}

    std::uint64_t size() const override { return size_; }

    // Every read from now on whose bytes reach offset fails.
    void failReadsFrom(std::uint64_t offset) { failFrom_ = offset; }

    std::uint64_t bytesRead() const { return bytesRead_; }
    std::uint64_t largestRead() const { return largestRead_; }
    // The end of the furthest piece asked for.
    std::uint64_t furthestEnd() const { return furthestEnd_; }

private:
    bool readWithin(std::uint64_t offset, void* buffer, std::size_t count) override {
        bytesRead_ += count;
        largestRead_ = std::max<std::uint64_t>(largestRead_, count);
        furthestEnd_ = std::max(furthestEnd_, offset + count);
        if (offset + count > failFrom_) return false;
        auto* out = static_cast<char*>(buffer);
        std::fill(out, out + count, '\0');
        if (offset < bytes_.size()) {
            const std::size_t held = static_cast<std::size_t>(offset);
            std::memcpy(out, bytes_.data() + held, std::min(count, bytes_.size() - held));
        }
        return true;
    }

    std::string_view bytes_;
    std::uint64_t size_;
    std::uint64_t failFrom_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t bytesRead_ = 0;
    std::uint64_t largestRead_ = 0;
    std::uint64_t furthestEnd_ = 0;
};

}  // namespace veltrane::updater
