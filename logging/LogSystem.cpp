// The log hub and its start-up and tear-down with the program's other static objects.
#include "logging/LogSystem.h"

#include "common/StaticInit.h"

#include <mutex>

namespace logging {
namespace {

void keepLine(std::string_view line) { pendingLines.emplace_back(line); }

// Builds the hub with the buffering sink; at exit clears logSystemAlive before the hub
// goes, so that lines ending later are dropped rather than sent to a released sink.
struct LogSystemLifetime {
    LogSystemLifetime() { logSystem = std::make_shared<LogSystem>(keepLine); }
    ~LogSystemLifetime() {
        logSystemAlive = false;
        logSystem.reset();
    }
};

}  // namespace

std::atomic<bool> logSystemAlive{true};
std::shared_ptr<LogSystem> logSystem VELTRANE_INIT_PRIORITY(VELTRANE_INIT_LOG_SYSTEM);
static LogSystemLifetime lifetime VELTRANE_INIT_PRIORITY(VELTRANE_INIT_LOG_SYSTEM);
std::list<std::string> pendingLines VELTRANE_INIT_PRIORITY(VELTRANE_INIT_PENDING_LINES);
LogSink logFileSink VELTRANE_INIT_PRIORITY(VELTRANE_INIT_LOG_FILE_SINK);

void LogSystem::log(std::string_view line) {
    if (!logSystemAlive) return;
    std::lock_guard<win32::CriticalSection> lock(mutex);
    sink(line);
}

void LogSystem::setSink(LogSink newSink) {
    std::lock_guard<win32::CriticalSection> lock(mutex);
    sink = std::move(newSink);
    for (const std::string& line : pendingLines) sink(line);
    pendingLines.clear();
}

}  // namespace logging
