// What the checks of a new version read it through: its size and bounded pieces of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::updater {

// What a check makes of a file.
enum class ImageCheck {
    // A complete program of the format checked.
    Complete,
    // Not one: another format, or one that is cut short or claims more than the file holds.
    NotAProgram,
    // A piece of the file could not be read.
    Unreadable,
};

// A file's bytes, read a piece at a time, so that a check never holds more than one
// header's worth of a file of any size.
class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    ImageBytes() = default;
    ImageBytes(const ImageBytes&) = delete;
    ImageBytes& operator=(const ImageBytes&) = delete;

    virtual std::uint64_t size() const = 0;

    // Whether count bytes from offset on lie within the file.
    bool holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size() && count <= size() - offset;
    }

    // Reads count bytes at offset into buffer. False when they do not lie within the file or
    // could not be read; failure() then tells which.
    bool read(std::uint64_t offset, void* buffer, std::size_t count) {
        if (!holds(offset, count)) return fail(ImageCheck::NotAProgram);
        return readWithin(offset, buffer, count) || fail(ImageCheck::Unreadable);
    }

    // Why the last read that returned false failed: NotAProgram or Unreadable.
    ImageCheck failure() const { return failure_; }

private:
    // Fills buffer with the count bytes at offset, which lie within the file; false when they
    // could not be read.
    virtual bool readWithin(std::uint64_t offset, void* buffer, std::size_t count) = 0;

    bool fail(ImageCheck why) {
        failure_ = why;
        return false;
    }

    ImageCheck failure_ = ImageCheck::NotAProgram;
};

// The unsigned integer of `width` bytes (at most 8) at bytes, in the byte order given.
inline std::uint64_t unsignedAt(const unsigned char* bytes, std::size_t width, bool bigEndian = false) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[bigEndian ? width - 1 - i : i]} << (8 * i);
    return value;
}

}  // namespace veltrane::updater
