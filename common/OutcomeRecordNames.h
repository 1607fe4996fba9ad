// The names the outcome record's text gives results and steps, and its format number, shared
// by its writer and its reader.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane::outcome_record {

inline constexpr std::array<std::pair<const char*, UpdateResult>, 5> kResultNames = {{
    {"COMPLETE_SUCCESS", UpdateResult::COMPLETE_SUCCESS},
    {"LEFTOVER_BACKUP", UpdateResult::LEFTOVER_BACKUP},
    {"BACKUP_FAILED", UpdateResult::BACKUP_FAILED},
    {"ROLLED_BACK", UpdateResult::ROLLED_BACK},
    {"COMPLETE_FAILURE", UpdateResult::COMPLETE_FAILURE},
}};

inline constexpr std::array<std::pair<const char*, UpdateStep>, 4> kStepNames = {{
    {"backup", UpdateStep::backup},
    {"install", UpdateStep::install},
    {"rollback", UpdateStep::rollback},
    {"cleanup", UpdateStep::cleanup},
}};

inline constexpr std::uint64_t kFormat = 1;

}  // namespace veltrane::outcome_record
