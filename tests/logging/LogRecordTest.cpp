// Log records: the line's prefix, level names, line numbers, file names, records that emit nothing.
#include "logging/LogRecord.h"

#include <regex>

#include <gtest/gtest.h>

#include "tests/support/RecordingSink.h"

namespace logging {
namespace {

using veltrane::testing::RecordingSink;

TEST(LogRecord, LineIsPrefixThenText) {
    RecordingSink sink;
    // The temporary record ends with this statement, and only then does its line reach the sink.
    LogRecord(LogLevel::Info, "C:\\src\\NativeUpdater\\Example.cpp", 122).stream()
        << "Backing up previous version of the launcher...";
    ASSERT_EQ(sink.lines().size(), 1u);
    // The time is not known beforehand, so its shape is matched. regex_match must cover the whole
    // line, so a line break at its end would fail too.
    EXPECT_TRUE(std::regex_match(
        sink.lines()[0],
        std::regex(R"(\[Info: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7}: Example\.cpp\(122\)\] )"
                   R"(Backing up previous version of the launcher\.\.\.)")))
        << sink.lines()[0];
}

TEST(LogRecord, LevelNamesLineNumbersAndBaseNames) {
    struct Case {
        LogLevel level;
        const char* file;
        int line;
        const char* expected;  // what follows the time stamp
    };
    // The name is what follows the last slash or backslash, whichever comes later. A separator at
    // the end is passed over ("dir/sub/" gives sub), and "C:" loses its colon. Line numbers are
    // printed as given, 0 and -3 included.
    const Case cases[] = {
        {LogLevel::Warning, "src/log\\Writer", 7, ": Writer(7)] "},
        {LogLevel::Error, "/a/b/file.txt", 0, ": file.txt(0)] "},
        {LogLevel::Info, "dir/sub/", -3, ": sub(-3)] "},
        {LogLevel::Info, "Plain", 1, ": Plain(1)] "},
        {LogLevel::Info, "C:", 2, ": C(2)] "},
        {LogLevel::Info, "", 3, ": (3)] "},
        {static_cast<LogLevel>(7), "x.cpp", 4, ": x.cpp(4)] "},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        LogRecord(c.level, c.file, c.line).stream();
        ASSERT_EQ(sink.lines().size(), 1u) << c.file;
        const std::string& line = sink.lines()[0];
        // The value cast from 7 must print as INVALID; the expected names of the other levels come
        // from levelName.
        const std::string name = c.level == static_cast<LogLevel>(7) ? "INVALID" : levelName(c.level);
        // rfind from position 0 can match only at the start, which makes this a test of how the
        // line begins.
        EXPECT_EQ(line.rfind("[" + name + ": ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(c.expected).size()), c.expected) << line;
    }
}

TEST(LogRecord, DebugAndFailedRecordsEmitNothing) {
    RecordingSink sink;
    LOG(Debug) << "never " << 42;
    {
        LogRecord record(LogLevel::Error, __FILE__, __LINE__);
        record.stream() << "part one ";
        // A failure in the middle drops the whole record, the part already inserted included.
        record.stream().setstate(std::ios::failbit);
        record.stream() << "part two";
    }
    {
        LogRecord record(LogLevel::Info, __FILE__, __LINE__);
        // eofbit stops further insertion but is no failure: the record still emits its prefix,
        // which is the one line counted below.
        record.stream().setstate(std::ios::eofbit);
        record.stream() << "kept";
    }
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_NE(sink.lines()[0].find(")] "), std::string::npos);
}

TEST(LogRecord, StatementMacroNamesThisFile) {
    RecordingSink sink;
    // The LOG statement must stay on the very next line, or the expected number no longer fits.
    const int line = __LINE__ + 1;
    LOG(Warning) << "value " << -5;
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_NE(sink.lines()[0].find(": LogRecordTest.cpp(" + std::to_string(line) + ")] value -5"),
              std::string::npos)
        << sink.lines()[0];
}

}  // namespace
}  // namespace logging
