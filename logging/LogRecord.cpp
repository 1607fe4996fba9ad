// Line prefix and emission of log records.
#include "logging/LogRecord.h"

#include <chrono>
#include <exception>

#include <date/date.h>

#include "filesystem/path.h"
#include "logging/LogSystem.h"
#include "logging/SealData.h"

namespace logging {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

}  // namespace

LogRecord::LogRecord(LogLevel level, std::string_view sourceFile, std::int32_t line)
    : uncaughtAtCreation_(std::uncaught_exceptions()) {
    if (level == LogLevel::Debug) {
        stream_.setstate(std::ios::badbit);
        return;
    }
    const auto now = std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
    const std::string baseName =
        veltrane::filesystem::path::from_windows_string(sourceFile).filename();
    stream_ << '[' << levelName(level) << ": " << date::format("%F %T", now) << ": " << baseName
            << '(' << line << ")] ";
    prefix_ = stream_.str();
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
