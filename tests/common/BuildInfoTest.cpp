// The build record: the stamped fields, the addresses in both path forms, the fixed names.
#include "common/BuildInfo.h"

#include <regex>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(BuildInfo, StampedFieldsAreWellFormed) {
    // regex_match must cover the whole string, so an empty build number or one with text around
    // the digits fails as well.
    EXPECT_TRUE(std::regex_match(buildInfo.buildNumber, std::regex("[0-9]+")));
    EXPECT_TRUE(std::regex_match(buildInfo.buildTime,
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
    EXPECT_TRUE(std::regex_match(buildInfo.commitId, std::regex("[0-9a-f]{40}")));
}

TEST(BuildInfo, AddressesKeepTheirPathForms) {
    EXPECT_TRUE(std::regex_match(buildInfo.reinstallUrl, std::regex("https://[^/]+/brickfalllauncher")));
    // The 40 digits have the form of a commit id, but nothing here compares them with commitId.
    EXPECT_TRUE(std::regex_match(buildInfo.launcherManifestUrl,
                                 std::regex("https://[^/]+/v1/products/launcher/[0-9a-f]{40}/windows-x86\\.json")));
    // The loop variable is unsigned on purpose: as a signed char, a byte from 0x80 up would be
    // negative and pass the comparison.
    for (unsigned char c : buildInfo.reinstallUrl) EXPECT_LT(c, 0x80);
}

TEST(BuildInfo, FixedNames) {
    EXPECT_EQ(buildInfo.launcherMainClass, "net.brickfall.launcher.Main");
    EXPECT_EQ(buildInfo.gameFolderName, "brickfall");
    EXPECT_EQ(buildInfo.secondGameId, "brickfall_cavern");
}

}  // namespace
}  // namespace veltrane
