// The text stream a log record is written into: string-backed, with the state bits and the
// insertion behaviour of a standard output string stream in its default state (decimal
// integers, the classic locale) for what log statements insert — text and integers; and
// UTF-16 text, which a standard stream would not take, in its UTF-8 form.
//
// It exists so that the program needs none of the standard stream library, which would
// more than double the size of the Windows executable.
#pragma once

#include <charconv>
#include <ios>
#include <string>
#include <string_view>
#include <type_traits>

namespace logging {

class LogStream {
public:
    using iostate = std::ios_base::iostate;

    // As on a standard stream, an insertion into a stream that is not good() does nothing,
    // and one that throws (the text cannot be allocated) sets badbit instead. Out of line:
    // every log statement inserts, and each copy of this would be one more in the exe.
    LogStream& operator<<(std::string_view text);
    LogStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    // UTF-16 text (paths, arguments) goes in in its UTF-8 form (veltrane::to_utf8).
    LogStream& operator<<(std::u16string_view text);
    // A null pointer sets badbit, as the standard inserter does.
    LogStream& operator<<(const char* text) {
        if (text == nullptr) {
            setstate(std::ios_base::badbit);
            return *this;
        }
        return *this << std::string_view(text);
    }
    LogStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
    LogStream& operator<<(bool value) { return *this << (value ? "1" : "0"); }
    template <typename Integer,
              typename = std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, char> &&
                                          !std::is_same_v<Integer, bool>>>
    LogStream& operator<<(Integer value) {
        if constexpr (std::is_signed_v<Integer>) {
            return insertSigned(static_cast<long long>(value));
        } else {
            return insertUnsigned(static_cast<unsigned long long>(value));
        }
    }

    bool good() const { return state_ == std::ios_base::goodbit; }
    bool eof() const { return (state_ & std::ios_base::eofbit) != 0; }
    bool fail() const { return (state_ & (std::ios_base::failbit | std::ios_base::badbit)) != 0; }
    bool bad() const { return (state_ & std::ios_base::badbit) != 0; }
    iostate rdstate() const { return state_; }
    void setstate(iostate bits) { state_ |= bits; }

    const std::string& str() const { return text_; }

private:
    LogStream& insertSigned(long long value);
    LogStream& insertUnsigned(unsigned long long value);

    std::string text_;
    iostate state_ = std::ios_base::goodbit;
};

}  // namespace logging
