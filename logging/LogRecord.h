// One log line under construction, made by a logging statement:
//
//   LOG(Info) << "Moved " << from << " to " << to << " successfully.";
//
// The record writes "[Level: UTC time: File(line)] " at creation and hands the whole line to
// the log system when the statement ends. Debug records discard everything. LOG_DATA makes a
// record whose text is sealed for the build's recipient instead of written in the clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logging/LogLevel.h"
#include "logging/LogStream.h"

namespace logging {

class LogRecord {
public:
    // sourceFile is the statement's full source path; only its base name is printed.
    LogRecord(LogLevel level, std::string_view sourceFile, std::int32_t line);
    // Emits the line. An allocation failure while emitting propagates, unless the record
    // ends because of another exception.
    ~LogRecord() noexcept(false);

    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    LogStream& stream() { return stream_; }
    // At emission, everything after the prefix is replaced by its sealed form.
    LogRecord& markAsData() {
        isData_ = true;
        return *this;
    }

private:
    LogStream stream_;
    std::string prefix_;
    bool isData_ = false;
    int uncaughtAtCreation_;
};

}  // namespace logging

#define LOG(level) ::logging::LogRecord(::logging::LogLevel::level, __FILE__, __LINE__).stream()
#define LOG_DATA(level) \
    ::logging::LogRecord(::logging::LogLevel::level, __FILE__, __LINE__).markAsData().stream()
