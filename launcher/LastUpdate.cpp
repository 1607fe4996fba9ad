// Reading the updater's outcome record back, whole, through the C runtime, and the start of
// the log beside it, which tells whose record it is.
#include "veltrane/launcher/LastUpdate.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/LauncherContract.h"
#include "common/OutcomeRecord.h"
#include "launcher/GameDataFile.h"
#include "win32/runtime.h"

namespace veltrane::launcher {
namespace {

// A record is one line of a few hundred bytes; anything far larger is not one.
constexpr std::size_t kLargestRecord = 1 << 20;
// "[Warning: " and a time stamp are the longest start a log line has.
constexpr std::size_t kLogStart = 64;

// The first count bytes of the file (all of a shorter one); nullopt when it cannot be read.
std::optional<std::string> readStart(const std::u16string& path, std::size_t count) {
    const win32::Stream stream(win32::_wfopen(path.c_str(), u"rb"));
    if (!stream.valid()) return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t read = 0;
    while (text.size() < count &&
           (read = win32::fread(chunk, 1, std::min(sizeof chunk, count - text.size()), stream.get())) > 0) {
        text.append(chunk, read);
    }
    if (win32::ferror(stream.get()) != 0) return std::nullopt;
    return text;
}

// The time stamp of the log's first line ("[Info: 2024-05-01 12:00:00.0000000: ..."): when the
// run that started the log afresh began. nullopt without a log or a line of that form.
std::optional<std::string> logStartTime() {
    const std::optional<std::string> start = readStart(gameDataFilePath(kUpdateLogFileName), kLogStart);
    if (!start || start->empty() || (*start)[0] != '[') return std::nullopt;
    const std::size_t time = start->find(": ");
    constexpr char kShape[] = "dddd-dd-dd dd:dd:dd.ddddddd: ";
    constexpr std::size_t kLength = sizeof kShape - 1;
    if (time == std::string::npos || start->size() < time + 2 + kLength) return std::nullopt;
    const std::string stamp = start->substr(time + 2, kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (kShape[i] == 'd' ? !digit : stamp[i] != kShape[i]) return std::nullopt;
    }
    return stamp.substr(0, kLength - 2);
}

}  // namespace

std::optional<UpdateOutcome> lastUpdateOutcome() {
    const std::u16string path = gameDataFilePath(kUpdateOutcomeFileName);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = readStart(path, kLargestRecord + 1);
    if (!text || text->size() > kLargestRecord) return std::nullopt;
    const std::optional<UpdateOutcome> outcome = parseOutcomeRecord(*text);
    // A record older than the log is an earlier run's: the last run wrote none.
    const std::optional<std::string> logStart = logStartTime();
    if (!outcome || !logStart || outcome->time < *logStart) return std::nullopt;
    return outcome;
}

}  // namespace veltrane::launcher
