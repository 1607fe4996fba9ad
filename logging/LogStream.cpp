// The insertions every log statement makes, once for the whole program.
#include "logging/LogStream.h"

#include "veltrane/common/Utf.h"

namespace logging {
namespace {

// Integers become decimal digits in a local buffer and then go through the string_view insertion,
// so its good() check and its catch cover them too.
template <typename Integer>
LogStream& insertDigits(LogStream& stream, Integer value) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
    // always has room.
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return stream << std::string_view(digits, static_cast<std::size_t>(end.ptr - digits));
}

}  // namespace

LogStream& LogStream::operator<<(std::string_view text) {
    if (!good()) return *this;
    try {
        text_.append(text);
    } catch (...) {
        setstate(std::ios_base::badbit);
    }
    return *this;
}

LogStream& LogStream::operator<<(std::u16string_view text) {
    if (!good()) return *this;
    try {
        // The conversion stands inside the try as well: an exception from it sets badbit and
        // leaves the text as it was.
        text_.append(veltrane::to_utf8(text));
    } catch (...) {
        setstate(std::ios_base::badbit);
    }
    return *this;
}

LogStream& LogStream::insertSigned(long long value) { return insertDigits(*this, value); }
LogStream& LogStream::insertUnsigned(unsigned long long value) { return insertDigits(*this, value); }

}  // namespace logging
