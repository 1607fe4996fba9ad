// The log system hands kept lines to a new sink first and nothing once tear-down began.
#include "logging/LogSystem.h"

#include <gtest/gtest.h>

namespace logging {
namespace {

TEST(LogSystem, NewSinkReceivesKeptLinesFirst) {
    std::vector<std::string> received;
    pendingLines = {"first", "", "second"};
    logSystem->setSink([&received](std::string_view line) { received.emplace_back(line); });
    logSystem->log("third");
    EXPECT_EQ(received, (std::vector<std::string>{"first", "", "second", "third"}));
    EXPECT_TRUE(pendingLines.empty());
    logSystem->setSink([](std::string_view) {});
}

TEST(LogSystem, NothingReachesTheSinkOnceTearDownBegan) {
    std::vector<std::string> received;
    logSystem->setSink([&received](std::string_view line) { received.emplace_back(line); });
    logSystemAlive = false;
    logSystem->log("dropped");
    logSystemAlive = true;
    logSystem->log("kept");
    EXPECT_EQ(received, (std::vector<std::string>{"kept"}));
    logSystem->setSink([](std::string_view) {});
}

}  // namespace
}  // namespace logging
