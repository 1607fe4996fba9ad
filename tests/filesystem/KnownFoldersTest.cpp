// The game's data folder in the application-data folder, on both builds.
#include "filesystem/known_folders.h"

#include <gtest/gtest.h>

#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/PathPrinter.h"

namespace veltrane::filesystem {
namespace {

TEST(KnownFolders, GameDataFolderIsTheDottedGameNameInTheApplicationData) {
    const path folder = game_data_folder();
    EXPECT_EQ(folder, app_data_folder("brickfall"));
    ASSERT_TRUE(folder.is_rooted());
    EXPECT_EQ(folder.filename(), ".brickfall");
    // Windows creates the application-data folder when it is missing.
    windows_filesystem fs;
    error_code ec;
    EXPECT_EQ(fs.status(folder.parent_path(), ec).type, file_type::directory);
    EXPECT_EQ(folder.native_string(), folder.parent_path().native_string() + "\\.brickfall");
}

TEST(KnownFolders, NameIsReadInGenericSyntax) {
    const path folder = app_data_folder("vendor/game");
    const path base = game_data_folder().parent_path();
    EXPECT_EQ(folder, base / ".vendor" / "game");
    EXPECT_EQ(app_data_folder("a\\b"), base / ".a\\b");
}

}  // namespace
}  // namespace veltrane::filesystem
