// The file sink and the opening of the log file.
#include "logging/LogFile.h"

#include <cstdio>
#include <memory>

#include "filesystem/windows/win32_path.h"
#include "logging/LogSystem.h"
#include "win32/runtime.h"

namespace logging {
namespace {

// The open log file; closed when the last sink sharing it is released.
class LogFileStream {
public:
    explicit LogFileStream(std::FILE* file) : file_(file) {}

    // The line, a newline (stored as CR LF on Windows, the file being in text mode), and a
    // flush, so that the file on disk is complete after every line.
    void writeLine(std::string_view line) {
        if (!file_.valid()) return;
        win32::fwrite(line.data(), 1, line.size(), file_.get());
        win32::fwrite("\n", 1, 1, file_.get());
        win32::fflush(file_.get());
    }

private:
    win32::Stream file_;
};

// A name that is not valid UTF-8 cannot be opened: the run goes on without a log.
std::FILE* openStream(const veltrane::filesystem::path& file, bool append) {
    veltrane::filesystem::error_code ignored;
    const std::optional<std::u16string> name = veltrane::filesystem::to_wide_path(file, ignored);
    return name ? win32::_wfopen(name->c_str(), append ? u"a" : u"w") : nullptr;
}

}  // namespace

void openLogFile(veltrane::filesystem::base_filesystem& fileSystem,
                 const veltrane::filesystem::path& file, bool append) {
    veltrane::filesystem::error_code ignored;
    fileSystem.create_directories(file.parent_path(), ignored);
    auto stream = std::make_shared<LogFileStream>(openStream(file, append));
    logFileSink = [stream](std::string_view line) { stream->writeLine(line); };
    logSystem->setSink(logFileSink);
}

}  // namespace logging
