// The log file with real files: kept lines first, truncating or appending, folders made on the way.
#include "logging/LogFile.h"

#include <gtest/gtest.h>

#include "filesystem/windows/windows_filesystem.h"
#include "logging/LogRecord.h"
#include "logging/LogSystem.h"
#include "tests/support/TempFolder.h"

namespace logging {
namespace {

using veltrane::filesystem::windows_filesystem;
using veltrane::testing::read_file;
using veltrane::testing::TempFolder;
using veltrane::testing::write_file;

// The tests share the process-wide logSystem, logFileSink and pendingLines, so what one test
// leaves in them must be undone in TearDown.
class LogFile : public TempFolder {
protected:
    void TearDown() override {
        // Release the file before the folder goes.
        logFileSink = nullptr;
        // setSink hands kept lines over first, so any still in pendingLines are swallowed here and
        // cannot turn up in the next test.
        logSystem->setSink([](std::string_view) {});
        TempFolder::TearDown();
    }

    // The file's text with CR LF (text mode on Windows) read back as LF.
    std::string text(const std::string& name) {
        std::string raw = read_file(std_path(name));
        std::string out;
        // Drops a CR only when an LF follows it: a, CR, LF, b, CR is read as a, LF, b, CR.
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out += raw[i];
        return out;
    }

    windows_filesystem fileSystem;
};

TEST_F(LogFile, KeptLinesComeFirstThenEveryLineFlushed) {
    pendingLines = {"kept one", "kept two"};
    openLogFile(fileSystem, our_path("log.txt"), false);
    // The file is still open here, so the text can be read only if each line was flushed when
    // written.
    EXPECT_EQ(text("log.txt"), "kept one\nkept two\n");
    logSystem->log("");
    logSystem->log("after");
    EXPECT_EQ(text("log.txt"), "kept one\nkept two\n\nafter\n");
}

TEST_F(LogFile, TruncatesOrAppends) {
    write_file(std_path("old.txt"), "earlier run\n");
    // With false, opening alone empties the file; with true, as below, the old text stays and new
    // lines follow it.
    openLogFile(fileSystem, our_path("old.txt"), false);
    EXPECT_EQ(text("old.txt"), "");

    write_file(std_path("kept.txt"), "earlier run\n");
    openLogFile(fileSystem, our_path("kept.txt"), true);
    logSystem->log("new");
    EXPECT_EQ(text("kept.txt"), "earlier run\nnew\n");
}

TEST_F(LogFile, CreatesMissingFoldersWithNonAsciiNames) {
    const std::string name = "a/\xC3\xA4\xE2\x82\xAC/.brickfall/updateLog.txt";
    openLogFile(fileSystem, our_path(name), false);
    LOG(Info) << "first line";
    const std::string written = text(name);
    // The prefix holds the current time, so only the tail is compared: a space, ten characters and
    // the line break make 12.
    EXPECT_EQ(written.substr(written.size() - 12), " first line\n");
}

TEST_F(LogFile, UnwritablePlaceLeavesNoFileAndNoError) {
    // A plain file stands where a folder is needed, so the log's folder cannot be made on the way.
    write_file(std_path("file"), "in the way");
    openLogFile(fileSystem, our_path("file/sub/log.txt"), false);
    LOG(Info) << "lost";
    EXPECT_FALSE(std::filesystem::exists(std_path("file/sub")));
    EXPECT_EQ(read_file(std_path("file")), "in the way");
}

}  // namespace
}  // namespace logging
