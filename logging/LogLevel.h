// Severity of a log line.
#pragma once

namespace logging {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// "Debug", "Info", "Warning", "Error"; "INVALID" for any other value.
const char* levelName(LogLevel level);

}  // namespace logging
