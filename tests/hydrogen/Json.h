// Just enough JSON to read the test vectors: objects, arrays, strings without escapes beyond
// the simple ones, numbers kept as their text, true, false and null.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::test {

class Json {
public:
    enum class Kind { null, boolean, number, string, array, object };

    // Throws std::runtime_error on malformed text.
    static Json parse(std::string_view text);
    static Json parseFile(const std::string& fileName);

    Kind kind() const { return kind_; }
    bool has(const std::string& key) const;
    // Throw std::runtime_error when the value is of another kind or the key is missing.
    const Json& operator[](const std::string& key) const;
    const std::vector<Json>& items() const;
    const std::string& text() const;
    bool boolean() const;
    std::int64_t integer() const;
    std::uint64_t unsignedInteger() const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    std::string text_;  // a string's value, or a number as written
    std::vector<Json> items_;
    std::map<std::string, Json> members_;
};

}  // namespace veltrane::test
