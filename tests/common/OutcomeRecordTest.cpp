// The outcome record's text: what the updater writes reads back the same, whatever its
// paths hold, and the reader takes any JSON spelling of a record and nothing else.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/OutcomeRecord.h"
#include "veltrane/common/Utf.h"

namespace veltrane {
namespace {

// The record the tests start from. Its three paths differ, so a reader or writer that mixes up two
// members is noticed.
UpdateOutcome rolledBack() {
    UpdateOutcome outcome;
    outcome.result = UpdateResult::ROLLED_BACK;
    outcome.failedStep = UpdateStep::install;
    outcome.error = 32;
    outcome.installed = u"C:\\Games\\launcher.exe";
    outcome.newVersion = u"C:\\Games\\launcher.exe.new";
    outcome.backup = u"C:\\Games\\launcher.exe.backup";
    outcome.time = "2024-05-01 12:00:00.0000000";
    return outcome;
}

// ASSERT_TRUE leaves only this helper, before an empty optional is dereferenced; the calling test
// goes on with its next case.
void expectSame(const std::optional<UpdateOutcome>& read, const UpdateOutcome& written) {
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, written) << formatOutcomeRecord(*read);
}

TEST(OutcomeRecord, IsOneLineOfJsonWithEveryMember) {
    // Compares the whole text, which fixes the order of the members, the spacing, the doubled
    // backslashes and the line feed at the end.
    EXPECT_EQ(formatOutcomeRecord(rolledBack()),
              "{\"format\": 1, \"result\": \"ROLLED_BACK\", \"failedStep\": \"install\", \"error\": 32, "
              "\"installed\": \"C:\\\\Games\\\\launcher.exe\", \"newVersion\": \"C:\\\\Games\\\\launcher.exe.new\", "
              "\"backup\": \"C:\\\\Games\\\\launcher.exe.backup\", \"time\": \"2024-05-01 12:00:00.0000000\"}\n");
    UpdateOutcome success = rolledBack();
    success.result = UpdateResult::COMPLETE_SUCCESS;
    // A missing step is written as a bare JSON null, not as a quoted name.
    success.failedStep = UpdateStep::none;
    EXPECT_NE(formatOutcomeRecord(success).find("\"failedStep\": null,"), std::string::npos);
}

// Crosses the five outcomes with the six paths, 30 records in all. The error 0xFFFFFFFF is the
// largest 32-bit value and would not survive a detour through a signed int.
TEST(OutcomeRecord, EveryResultStepAndPathReadsBackTheSame) {
    const struct {
        UpdateResult result;
        UpdateStep step;
        std::uint32_t error;
    } outcomes[] = {
        {UpdateResult::COMPLETE_SUCCESS, UpdateStep::none, 0},
        {UpdateResult::LEFTOVER_BACKUP, UpdateStep::cleanup, 5},
        {UpdateResult::BACKUP_FAILED, UpdateStep::backup, 32},
        {UpdateResult::ROLLED_BACK, UpdateStep::install, 336},
        {UpdateResult::COMPLETE_FAILURE, UpdateStep::rollback, 0xFFFFFFFFu},
    };
    // Quotes, backslashes, every control character, text outside ASCII (a surrogate pair
    // among it), unpaired surrogates, which UTF-8 cannot hold, and nothing at all.
    std::u16string controls;
    // Appending one unit at a time gets U+0000 into the string as well; a plain literal converted
    // to a string would end there.
    for (char16_t c = 0; c < 0x20; ++c) controls += c;
    // In the fourth path 0xDC00 stands before 0xDBFF, a low surrogate ahead of a high one, so the
    // two form no pair although they are neighbours.
    const std::u16string paths[] = {
        u"C:\\a \"b\"\\c\\", controls, to_utf16("\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E"),
        std::u16string{u'a', 0xD800, u'b', 0xDC00, 0xDBFF}, u"", u"/\x7F\x80\xFFFF"};
    for (const auto& o : outcomes) {
        for (const std::u16string& path : paths) {
            UpdateOutcome outcome = rolledBack();
            outcome.result = o.result;
            outcome.failedStep = o.step;
            outcome.error = o.error;
            outcome.installed = path;
            // The suffix and the leading quote keep the three members different even for the empty
            // path, which gives nothing, "x" and a lone quote. They also put a character after a
            // final surrogate and an escape at the very start of a string.
            outcome.newVersion = path + u"x";
            outcome.backup = u"\"" + path;
            const std::string text = formatOutcomeRecord(outcome);
            // The first line feed must be the last character: those within the paths have to be
            // escaped, or the record would no longer be one line.
            EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
            expectSame(parseOutcomeRecord(text), outcome);
        }
    }
}

TEST(OutcomeRecord, ReadsAnyJsonSpellingOfARecord) {
    // Another order, other spacing, escapes the writer does not use, members of a later
    // version of any kind.
    const std::string text =
        " {\r\n\t\"time\" : \"2024-05-01 12:00:00.0000000\", \"extra\": {\"a\": [1, -2.5e+3, true, null, \"}\"]},"
        "\"backup\":\"C:\\u005cGames\\/launcher.exe.backup\", \"error\":32,\"failedStep\":\"install\","
        "\"installed\":\"C:\\\\Games\\\\launcher.exe\",\"newVersion\":\"C:\\\\Games\\\\launcher.exe.new\","
        "\"result\":\"ROLLED_BACK\",\"format\":1, \"more\": false} \n";
    UpdateOutcome expected = rolledBack();
    expected.backup = u"C:\\Games/launcher.exe.backup";
    expectSame(parseOutcomeRecord(text), expected);
}

TEST(OutcomeRecord, RefusesWhatIsNoRecordOfThisFormat) {
    const std::string good = formatOutcomeRecord(rolledBack());
    // Changes the first occurrence only, in a copy of the good record. If from is not found,
    // replace throws std::out_of_range, so a case that no longer fits the writer's text fails
    // instead of testing the unchanged record.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text breaks one rule. The shortened record loses its last quote, brace and line feed.
    // 4294967296 is one more than the error can hold. Member names and result names are
    // case-sensitive, and a missing format is refused like a wrong one. The last case is
    // well-formed JSON with an unknown member, which the reader otherwise skips, but its 100
    // nested arrays must be refused for their depth.
    const std::string refused[] = {
        "",
        "[]",
        "{}",
        good.substr(0, good.size() - 3),
        good + "{}",
        replaced("\"format\": 1", "\"format\": 2"),
        replaced("\"format\": 1, ", ""),
        replaced("\"time\"", "\"Time\""),
        replaced("ROLLED_BACK", "rolled_back"),
        replaced("\"install\"", "\"copy\""),
        replaced("\"install\"", "1"),
        replaced("32", "4294967296"),
        replaced("32", "-32"),
        replaced("32", "\"32\""),
        replaced("32", "32.0"),
        replaced("\"C:\\\\Games", "C:\\\\Games"),
        replaced("C:\\\\Games\\\\launcher.exe\"", "C:\\\\Games\\\\launcher.exe"),
        replaced("C:\\\\Games", "C:\\qGames"),
        replaced("C:\\\\Games", "C:\\u12G4Games"),
        replaced("C:\\\\Games", "C:\tGames"),
        replaced("\"time\": ", "\"time\" "),
        replaced(", \"time\"", " \"time\""),
        replaced("}", ",}"),
        replaced("{", "{\"deep\": " + std::string(100, '[') + std::string(100, ']') + ", "),
    };
    for (const std::string& text : refused) EXPECT_FALSE(parseOutcomeRecord(text).has_value()) << text;
}

}  // namespace
}  // namespace veltrane
