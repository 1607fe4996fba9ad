// The small JSON reader of the test vectors.
#include "tests/hydrogen/Json.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace veltrane::test {

// Turns JSON text into a tree of Json values by recursive descent and gives checked access to that
// tree. Json::parse runs a parser over the text; document() reads one value, and parseValue()
// calls itself for members and elements while all helpers advance the shared offset pos_. The
// parser only views the text, which must outlive it, but the finished tree owns copies of its
// strings. Malformed text and access to a value of the wrong kind both end in std::runtime_error.
class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json document() {
        Json value = parseValue();
        skipSpace();
        // Trailing white space is accepted, anything else is not: "1 2" fails at offset 2.
        if (pos_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
    }

    // The cast matters because std::isspace is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // White space is skipped even when the character does not match, but the character itself is
    // then left for the next attempt.
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }

    void expectWord(std::string_view word) {
        // substr() stops at the end of the text, so a cut-off word such as "tru" compares unequal
        // instead of being read past the end.
        if (text_.substr(pos_, word.size()) != word) fail("unknown word");
        pos_ += word.size();
    }

    std::string parseString() {
        // expect() skips white space before the opening quote; from there on, spaces belong to the
        // string.
        expect('"');
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("unterminated escape");
            const char e = text_[pos_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            // Unicode escapes end here too, so non-ASCII text has to stand in the file as raw
            // bytes, which are copied unchanged.
            default: fail("unsupported escape");
            }
        }
    }

    Json parseValue() {
        skipSpace();
        if (pos_ >= text_.size()) fail("missing value");
        Json value;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            value.kind_ = Json::Kind::object;
            // The empty object is settled before the loop, because the loop demands a member each
            // time round. That also makes a comma before the closing brace an error.
            if (take('}')) return value;
            do {
                std::string key = parseString();
                expect(':');
                // When a key occurs twice, the later value replaces the earlier one.
                value.members_[key] = parseValue();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++pos_;
            value.kind_ = Json::Kind::array;
            if (take(']')) return value;
            do {
                value.items_.push_back(parseValue());
            } while (take(','));
            expect(']');
        } else if (c == '"') {
            value.kind_ = Json::Kind::string;
            value.text_ = parseString();
        } else if (c == 't' || c == 'f') {
            value.kind_ = Json::Kind::boolean;
            value.boolean_ = c == 't';
            expectWord(value.boolean_ ? "true" : "false");
        } else if (c == 'n') {
            // The kind needs no setting, since a new Json is already null.
            expectWord("null");
        } else {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) ||
                                           std::string_view("+-.eE").find(text_[pos_]) != std::string_view::npos)) {
                ++pos_;
            }
            // Nothing was consumed, so the character starts no known value. Without this check an
            // empty number would be returned.
            if (pos_ == start) fail("unexpected character");
            value.kind_ = Json::Kind::number;
            // Keeping the digits as written spares 64-bit ids a trip through double, which would
            // round large ones.
            value.text_ = std::string(text_.substr(start, pos_ - start));
        }
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

Json Json::parse(std::string_view text) { return JsonParser(text).document(); }

Json Json::parseFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + fileName);
    std::ostringstream content;
    content << in.rdbuf();
    // The temporary string lives until parse() has returned, which is long enough for the parser's
    // view of it.
    return parse(content.str());
}

// Unlike operator[], this answers false for a value that is no object instead of throwing.
bool Json::has(const std::string& key) const { return kind_ == Kind::object && members_.count(key) != 0; }

const Json& Json::operator[](const std::string& key) const {
    if (kind_ != Kind::object) throw std::runtime_error("JSON: not an object, looking for " + key);
    const auto found = members_.find(key);
    if (found == members_.end()) throw std::runtime_error("JSON: no member " + key);
    return found->second;
}

const std::vector<Json>& Json::items() const {
    if (kind_ != Kind::array) throw std::runtime_error("JSON: not an array");
    return items_;
}

const std::string& Json::text() const {
    // Numbers pass as well, because their digits are stored in the same member.
    if (kind_ != Kind::string && kind_ != Kind::number) throw std::runtime_error("JSON: not a string");
    return text_;
}

bool Json::boolean() const {
    if (kind_ != Kind::boolean) throw std::runtime_error("JSON: not a boolean");
    return boolean_;
}

std::int64_t Json::integer() const {
    if (kind_ != Kind::number) throw std::runtime_error("JSON: not a number");
    return std::strtoll(text_.c_str(), nullptr, 10);
}

std::uint64_t Json::unsignedInteger() const {
    if (kind_ != Kind::number) throw std::runtime_error("JSON: not a number");
    // Reads ids beyond the signed range: 18446744073709551615 comes back whole here, while
    // integer() would clamp it to 9223372036854775807.
    return std::strtoull(text_.c_str(), nullptr, 10);
}

}  // namespace veltrane::test
