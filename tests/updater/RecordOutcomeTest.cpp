// The outcome a run records for each result: the step that failed and that step's error.
#include <regex>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/RecordOutcome.h"
#include "veltrane/common/OutcomeNames.h"

namespace veltrane::updater {
namespace {

TEST(RecordOutcome, EachResultNamesTheStepThatFailedWithItsError) {
    const struct {
        UpdateResult result;
        std::int32_t failedStepError;
        UpdateStep step;
        std::uint32_t error;
    } cases[] = {
        {UpdateResult::COMPLETE_SUCCESS, 0, UpdateStep::none, 0},
        // What a success left beside the launcher is no failed step.
        {UpdateResult::COMPLETE_SUCCESS, 18, UpdateStep::none, 0},
        {UpdateResult::LEFTOVER_BACKUP, 32, UpdateStep::cleanup, 32},
        {UpdateResult::BACKUP_FAILED, 5, UpdateStep::backup, 5},
        {UpdateResult::ROLLED_BACK, 336, UpdateStep::install, 336},
        {UpdateResult::COMPLETE_FAILURE, 5, UpdateStep::rollback, 5},
        // The error's bits as Windows gives them, not a negative number.
        {UpdateResult::COMPLETE_FAILURE, -2147024891, UpdateStep::rollback, 0x80070005u},
    };
    for (const auto& c : cases) {
        const UpdateOutcome outcome =
            outcomeOf(c.result, c.failedStepError, u"C:\\g\\l.exe", u"C:\\dl\\n.exe", u"C:\\g\\l.exe.backup");
        SCOPED_TRACE(resultName(c.result));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(stepName(outcome.failedStep), std::string(stepName(c.step)));
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.installed, u"C:\\g\\l.exe");
        EXPECT_EQ(outcome.newVersion, u"C:\\dl\\n.exe");
        EXPECT_EQ(outcome.backup, u"C:\\g\\l.exe.backup");
        EXPECT_TRUE(std::regex_match(outcome.time, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{7})")))
            << outcome.time;
    }
}

}  // namespace
}  // namespace veltrane::updater
