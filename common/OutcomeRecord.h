// The text of the outcome record: one JSON object in UTF-8, the format both halves of the
// update agree on.
//
//   {"format": 1, "result": "ROLLED_BACK", "failedStep": "install", "error": 32,
//    "installed": "C:\\Games\\launcher.exe", "newVersion": "C:\\Games\\launcher.exe.new",
//    "backup": "C:\\Games\\launcher.exe.backup", "time": "2024-05-01 12:00:00.0000000"}
//
// "result" is the UpdateResult's name, "failedStep" the UpdateStep's or null, "error" the
// Windows error in decimal. Text is UTF-8; a path's unpaired surrogate, which UTF-8 cannot
// hold, is written as a \u escape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane {

// One line of text, ending in a line feed.
std::string formatOutcomeRecord(const UpdateOutcome& outcome);

// The outcome of any JSON object that holds each member above with a value of its kind,
// in any order and spacing, members of other names ignored; nullopt for anything else (a
// format other than 1, a name that is no result or step, an error above 4294967295, text
// that is no JSON object).
std::optional<UpdateOutcome> parseOutcomeRecord(std::string_view text);

}  // namespace veltrane
