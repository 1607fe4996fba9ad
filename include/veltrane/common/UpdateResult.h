// How an update run ended: the outcomes of the replacement, with fixed values. The
// "--simulate_<NAME>" switches carry their names.
#pragma once

namespace veltrane {

enum class UpdateResult : int {
    // The new version is in place and its backup deleted.
    COMPLETE_SUCCESS = 0,
    // The new version is in place; its backup could not be deleted.
    LEFTOVER_BACKUP = 1,
    // The installed version could not be moved aside; nothing changed.
    BACKUP_FAILED = 2,
    // The new version could not be moved in; the old one is back.
    ROLLED_BACK = 3,
    // The new version could not be moved in, nor the old one put back: nothing runs.
    COMPLETE_FAILURE = 4,
};

}  // namespace veltrane
