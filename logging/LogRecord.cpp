// Line prefix and emission of log records.
#include "logging/LogRecord.h"

#include <chrono>
#include <exception>
#include <new>

#include "filesystem/path.h"
#include "logging/LogSystem.h"
#include "logging/SealData.h"
#include "logging/UtcTimestamp.h"

namespace logging {

LogRecord::LogRecord(LogLevel level, std::string_view sourceFile, std::int32_t line)
    : uncaughtAtCreation_(std::uncaught_exceptions()) {
    if (level == LogLevel::Debug) {
        stream_.setstate(std::ios_base::badbit);
        return;
    }
    // A prefix that cannot be allocated loses this one line, as a failed insertion does,
    // rather than the statement's caller.
    try {
        const std::int64_t now = ticksSinceEpoch(std::chrono::system_clock::now());
        const std::string baseName =
            veltrane::filesystem::path::from_windows_string(sourceFile).filename();
        stream_ << '[' << levelName(level) << ": " << formatUtcTimestamp(now) << ": " << baseName
                << '(' << line << ")] ";
        prefix_ = stream_.str();
    } catch (const std::bad_alloc&) {
        stream_.setstate(std::ios_base::badbit);
        prefix_.clear();
    }
}

LogRecord::~LogRecord() noexcept(false) {
    if (stream_.fail() || std::uncaught_exceptions() > uncaughtAtCreation_) return;
    const std::shared_ptr<LogSystem> system = logSystem;
    if (!system) return;
    std::string line = stream_.str();
    if (isData_) line = prefix_ + sealData(std::string_view(line).substr(prefix_.size()));
    system->log(line);
}

}  // namespace logging
