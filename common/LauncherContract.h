// The names the launcher and the updater agree on. Both halves take them from here.
#pragma once

namespace veltrane {

// The named mutex object the launcher keeps open for as long as it runs. The updater
// replaces the launcher's file only once no other process holds it.
constexpr char kLauncherInstanceName[] = "VeltraneLauncher";

// Added last to the restarted launcher's arguments after a failed update: the old version
// runs again, and it should not try the same update straight away.
constexpr char16_t kSkipUpdateSwitch[] = u"--skipUpdate";

// The game's folder under the roaming application data is "." and this name. The build
// record holds it for the updater; the launcher's library takes it from here, so that a
// launcher links nothing of the build's number, time or commit.
constexpr char kGameFolderName[] = "brickfall";

// The updater's log, in the game's folder under the roaming application data.
constexpr char kUpdateLogFileName[] = "updateLog.txt";

// Beside the log: what the last real update run did (common/OutcomeRecord.h), replaced
// whole by each one.
constexpr char kUpdateOutcomeFileName[] = "updateOutcome.json";

}  // namespace veltrane
