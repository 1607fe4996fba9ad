// The outcome record's JSON, written member by member. The updater only writes it; its
// reader, for the launcher, is OutcomeRecordReader.cpp.
#include "common/OutcomeRecord.h"

#include "common/OutcomeRecordNames.h"
#include "veltrane/common/OutcomeNames.h"
#include "veltrane/common/Utf.h"

namespace veltrane {
namespace {

using namespace outcome_record;

// Turns an UpdateOutcome into one line of JSON. formatOutcomeRecord puts the members together in a
// fixed order and sends paths and the time through jsonString, which walks UTF-16 units and picks
// an escape or UTF-8 for each. Numbers and the names from the shared tables go in unescaped.
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

void appendEscape(std::string& out, char16_t unit) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

std::string jsonString(std::u16string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit < 0x20) {
            appendEscape(out, unit);
        } else if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // A pair must reach to_utf8 whole to become one four-byte character, so this test
            // stands before the one for single surrogates.
            out += to_utf8(text.substr(i, 2));
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            out += to_utf8(text.substr(i, 1));
        }
    }
    return out + "\"";
}

}  // namespace

std::string formatOutcomeRecord(const UpdateOutcome& outcome) {
    // UpdateStep::none has no entry in kStepNames and stepName would give an empty string, so it
    // is written as a bare null.
    const std::string step =
        outcome.failedStep == UpdateStep::none ? "null" : "\"" + std::string(stepName(outcome.failedStep)) + "\"";
    return "{\"format\": " + std::to_string(kFormat) + ", \"result\": \"" + resultName(outcome.result) +
           "\", \"failedStep\": " + step + ", \"error\": " + std::to_string(outcome.error) + ", \"installed\": " + jsonString(outcome.installed) +
           ", \"newVersion\": " + jsonString(outcome.newVersion) + ", \"backup\": " + jsonString(outcome.backup) +
           ", \"time\": " + jsonString(to_utf16(outcome.time)) + "}\n";
}

}  // namespace veltrane
