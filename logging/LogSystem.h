// The process-wide hub every finished log line passes through, and its one sink.
//
// Until a log file is opened the hub keeps lines in memory (pendingLines); openLogFile
// installs a file sink, which first receives the kept lines, oldest first.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "win32/critical_section.h"

namespace logging {

// Receives one finished line, without a line terminator. Called with the hub's mutex held,
// so a sink must not log. The text is valid only during the call.
using LogSink = std::function<void(std::string_view line)>;

class LogSystem {
public:
    explicit LogSystem(LogSink initialSink) : sink(std::move(initialSink)) {}

    // Hands line to the sink; does nothing once the tear-down at exit has begun.
    void log(std::string_view line);
    // Replaces the sink, then replays pendingLines into the new one and empties it.
    void setSink(LogSink newSink);

private:
    win32::CriticalSection mutex;
    LogSink sink;
};

// Built during static initialisation, released at exit; empty before and after.
extern std::shared_ptr<LogSystem> logSystem;
// True from the start of the process until the tear-down at exit begins.
extern std::atomic<bool> logSystemAlive;
// Lines kept by the buffering sink, oldest first. Touched only under the hub's mutex.
extern std::list<std::string> pendingLines;
// Keeps the file sink, and with it the log file, alive until the end of the process.
extern LogSink logFileSink;

}  // namespace logging
