// The names of the log levels as log lines show them.
#include "logging/LogLevel.h"

namespace logging {

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "Debug";
        case LogLevel::Info: return "Info";
        case LogLevel::Warning: return "Warning";
        case LogLevel::Error: return "Error";
    }
    return "INVALID";
}

}  // namespace logging
