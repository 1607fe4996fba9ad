// The outcome record's JSON read back by a small recursive-descent reader that knows our
// members and steps over any other value.
#include <cstdint>
#include <utility>

#include "common/OutcomeRecord.h"
#include "common/OutcomeRecordNames.h"
#include "veltrane/common/Utf.h"

namespace veltrane {
namespace {

using namespace outcome_record;

// Deeper values than this in a member we do not know are refused, not recursed into.
constexpr int kDeepestValue = 32;

// Walks the text once, front to back, with a single index. outcome() runs the loop over the
// members, and the helpers below consume what they recognise and report a mismatch by false or
// nullopt, which outcome() passes on as nullopt at once. Nothing is rewound after a failure, so a
// Reader serves one parse only.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Each known member sets its own bit in seen, and only 255, the sum of all eight bits, is
    // accepted: a record without "time" ends at 127 and is refused. A member that comes twice is
    // read twice, and the later value stands.
    std::optional<UpdateOutcome> outcome() {
        UpdateOutcome outcome;
        enum Member : unsigned { format = 1, result = 2, step = 4, error = 8, installed = 16, newVersion = 32,
                                 backup = 64, time = 128, all = 255 };
        unsigned seen = 0;
        if (!take('{')) return std::nullopt;
        if (!take('}')) {
            do {
                // A comma has to be followed by another name, so {"format": 1,} fails here on the
                // closing brace.
                const std::optional<std::u16string> name = string();
                if (!name || !take(':')) return std::nullopt;
                bool read = false;
                unsigned member = 0;
                if (*name == u"format") {
                    const std::optional<std::uint64_t> value = number();
                    read = value && *value == kFormat;
                    member = format;
                } else if (*name == u"result") {
                    read = named(kResultNames, outcome.result);
                    member = result;
                } else if (*name == u"failedStep") {
                    outcome.failedStep = UpdateStep::none;
                    // A literal that does not match leaves the value unread, so named() can still
                    // try it as a string. The string "none" is refused, since kStepNames has no
                    // such entry.
                    read = literal("null") || named(kStepNames, outcome.failedStep);
                    member = step;
                } else if (*name == u"error") {
                    const std::optional<std::uint64_t> value = number();
                    // The limit is checked on the 64-bit value, before the cast: 4294967296 would
                    // otherwise be stored as 0.
                    read = value && *value <= 0xFFFFFFFFu;
                    if (read) outcome.error = static_cast<std::uint32_t>(*value);
                    member = error;
                } else if (*name == u"installed") {
                    read = text(outcome.installed);
                    member = installed;
                } else if (*name == u"newVersion") {
                    read = text(outcome.newVersion);
                    member = newVersion;
                } else if (*name == u"backup") {
                    read = text(outcome.backup);
                    member = backup;
                } else if (*name == u"time") {
                    std::u16string value;
                    read = text(value);
                    // The outcome holds its time in UTF-8, so this undoes the to_utf16 of
                    // formatOutcomeRecord.
                    outcome.time = to_utf8(value);
                    member = time;
                } else {
                    // Here member stays 0, so an unknown name cannot stand in for a missing one in
                    // seen.
                    read = skipValue(0);
                }
                if (!read) return std::nullopt;
                seen |= member;
            } while (take(','));
            if (!take('}')) return std::nullopt;
        }
        skipSpace();
        // An empty object arrives here with seen at 0 and is refused, as is a full one followed by
        // anything but white space.
        if (position_ != text_.size() || seen != all) return std::nullopt;
        return outcome;
    }

private:
    void skipSpace() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                            text_[position_] == '\n' || text_[position_] == '\r'))
            ++position_;
    }

    // Consumes c only if it is the next character after white space. On false that character is
    // still unread, which lets callers try one thing after another.
    bool take(char c) {
        skipSpace();
        if (position_ >= text_.size() || text_[position_] != c) return false;
        ++position_;
        return true;
    }

    // Matches a prefix only: for nullx it returns true, and the caller then fails on the x, where
    // it needs a comma or a closing bracket.
    bool literal(std::string_view word) {
        skipSpace();
        if (text_.substr(position_, word.size()) != word) return false;
        position_ += word.size();
        return true;
    }

    // Reads a quoted string by turns: a run of plain bytes, then either the closing quote, which
    // ends it, or one escape. A raw control character or the end of the text inside the quotes
    // makes it fail.
    std::optional<std::u16string> string() {
        if (!take('"')) return std::nullopt;
        std::u16string out;
        for (;;) {
            const std::size_t start = position_;
            // The cast matters where char is signed: bytes of 0x80 and above would be negative and
            // taken for control characters.
            while (position_ < text_.size() && text_[position_] != '"' && text_[position_] != '\\' &&
                   static_cast<unsigned char>(text_[position_]) >= 0x20)
                ++position_;
            // A run stops only at an ASCII byte or at the end of the text, so a well-formed
            // multi-byte UTF-8 character is never cut in two before conversion.
            out += to_utf16(text_.substr(start, position_ - start));
            if (position_ >= text_.size() || static_cast<unsigned char>(text_[position_]) < 0x20) return std::nullopt;
            // Steps over the quote or the backslash, the only two bytes that can stand here after
            // the checks above.
            if (text_[position_++] == '"') return out;
            if (position_ >= text_.size()) return std::nullopt;
            const char escape = text_[position_++];
            switch (escape) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u': {
                    // One code unit each: a pair written as two escapes becomes its two units.
                    if (text_.size() - position_ < 4) return std::nullopt;
                    char16_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char digit = text_[position_++];
                        int value = 0;
                        if (digit >= '0' && digit <= '9') {
                            value = digit - '0';
                        } else if (digit >= 'a' && digit <= 'f') {
                            value = digit - 'a' + 10;
                        } else if (digit >= 'A' && digit <= 'F') {
                            value = digit - 'A' + 10;
                        } else {
                            return std::nullopt;
                        }
                        // Each digit moves the earlier ones up by four bits: 00e9 gives 0, 0, 14
                        // and then 14 * 16 + 9 = 233.
                        unit = static_cast<char16_t>(unit * 16 + value);
                    }
                    out += unit;
                    break;
                }
                default: return std::nullopt;
            }
        }
    }

    bool text(std::u16string& out) {
        std::optional<std::u16string> value = string();
        if (!value) return false;
        out = std::move(*value);
        return true;
    }

    // A non-negative integer without fraction or exponent, as our members hold.
    std::optional<std::uint64_t> number() {
        skipSpace();
        const std::size_t start = position_;
        std::uint64_t value = 0;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            // Leaves room for any next digit: up to 1844674407370955160, value * 10 + 9 still fits
            // in 64 bits. Above that another digit is refused, not wrapped.
            if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(text_[position_++] - '0');
        }
        // No digit at all, as with -1 or a quoted number, is a failure and not zero. For 1.5 the 1
        // is returned, and the caller then fails on the point.
        if (position_ == start) return std::nullopt;
        return value;
    }

    template <typename Enum, std::size_t N>
    bool named(const std::array<std::pair<const char*, Enum>, N>& names, Enum& out) {
        // The match is exact, including case, and out is written only when a name is found.
        const std::optional<std::u16string> name = string();
        if (!name) return false;
        for (const auto& [text, value] : names) {
            if (*name == to_utf16(text)) {
                out = value;
                return true;
            }
        }
        return false;
    }

    // Any JSON value: a member a later format may add.
    bool skipValue(int depth) {
        // A member's own value has depth 0 and each nesting adds one, so depth 32 is still read
        // and 33 is refused. This bounds the stack that a deeply nested text can use.
        if (depth > kDeepestValue) return false;
        skipSpace();
        if (position_ >= text_.size()) return false;
        const char first = text_[position_];
        if (first == '"') return string().has_value();
        if (first == '{' || first == '[') {
            const char close = first == '{' ? '}' : ']';
            ++position_;
            // An empty object or array has to be caught here, because the loop below demands at
            // least one value.
            if (take(close)) return true;
            do {
                // Objects and arrays share the loop; an object's value just has a name and a colon
                // to pass first.
                if (first == '{' && (!string() || !take(':'))) return false;
                if (!skipValue(depth + 1)) return false;
            } while (take(','));
            return take(close);
        }
        if (literal("true") || literal("false") || literal("null")) return true;
        return skipNumber();
    }

    // Steps over an optional minus, digits, a fraction and an exponent, as in -1.5e+3. A point or
    // an e without digits after it fails.
    bool skipNumber() {
        const std::size_t start = position_;
        const auto digits = [this] {
            const std::size_t from = position_;
            while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
            return position_ > from;
        };
        if (position_ < text_.size() && text_[position_] == '-') ++position_;
        if (!digits()) return false;
        if (position_ < text_.size() && text_[position_] == '.') {
            ++position_;
            if (!digits()) return false;
        }
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            ++position_;
            if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
            if (!digits()) return false;
        }
        return position_ > start;
    }

    // A view, not a copy: the caller's text must outlive the Reader.
    std::string_view text_;
    // The next unread byte. It never passes text_.size(), which keeps substr from throwing and the
    // subtraction in string() from wrapping.
    std::size_t position_ = 0;
};

}  // namespace

std::optional<UpdateOutcome> parseOutcomeRecord(std::string_view text) { return Reader(text).outcome(); }

}  // namespace veltrane
