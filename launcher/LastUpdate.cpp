// Reading the updater's outcome record back, whole, through the C runtime.
#include "veltrane/launcher/LastUpdate.h"

#include <string>

#include "common/LauncherContract.h"
#include "common/OutcomeRecord.h"
#include "launcher/GameDataFile.h"
#include "win32/runtime.h"

namespace veltrane::launcher {
namespace {

// A record is one line of a few hundred bytes; anything far larger is not one.
constexpr std::size_t kLargestRecord = 1 << 20;

}  // namespace

std::optional<UpdateOutcome> lastUpdateOutcome() {
    const std::u16string path = gameDataFilePath(kUpdateOutcomeFileName);
    if (path.empty()) return std::nullopt;
    const win32::Stream stream(win32::_wfopen(path.c_str(), u"rb"));
    if (!stream.valid()) return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = win32::fread(chunk, 1, sizeof chunk, stream.get())) > 0) {
        text.append(chunk, count);
        if (text.size() > kLargestRecord) return std::nullopt;
    }
    if (win32::ferror(stream.get()) != 0) return std::nullopt;
    return parseOutcomeRecord(text);
}

}  // namespace veltrane::launcher
