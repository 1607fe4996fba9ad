// The roaming application-data folder on POSIX: the home, from HOME or the password
// database, in Windows form.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/errors.h"
#include "win32/shell.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

struct Answer {
    HRESULT result;
    std::u16string path;
};

// The buffer starts full of x, so the terminating null has to come from the call. If none were
// written, the search would stop at the buffer's end and return MAX_PATH x's, which match no
// expected path.
Answer appData(int flags = 0) {
    char16_t path[MAX_PATH];
    std::fill(std::begin(path), std::end(path), u'x');
    const HRESULT result = SHGetFolderPathW(nullptr, CSIDL_APPDATA | flags, nullptr, SHGFP_TYPE_CURRENT, path);
    return {result, std::u16string(path, std::find(std::begin(path), std::end(path), u'\0'))};
}

class KnownFoldersTest : public TempFolder {
protected:
    static std::u16string windowsForm(const std::string& posixPath) { return u"Z:" + windows_text(posixPath); }
};

// The folder is made first because without the create flag a missing home is an error. Its name
// has a space and a two-byte UTF-8 letter to test the conversion, and the second spelling of HOME
// must lose its doubled and trailing slashes to give the same path.
TEST_F(KnownFoldersTest, AppDataIsTheHome) {
    const std::string home = std_path().string() + "/home \xc3\xa4";
    std::filesystem::create_directory(home);
    for (const std::string& variable : {home, std_path().string() + "//home \xc3\xa4//"}) {
        const veltrane::testing::ScopedEnvironmentVariable homeVariable("HOME", variable.c_str());
        const Answer answer = appData();
        EXPECT_EQ(answer.result, S_OK) << variable;
        EXPECT_EQ(answer.path, windowsForm(home)) << variable;
    }
}

// An empty HOME counts as an unset one: both fall back to the entry of the effective user.
TEST_F(KnownFoldersTest, WithoutHomeThePasswordDatabaseHasIt) {
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // Some accounts name a home that is not there, and the lookup without the create flag would
    // then fail for a reason this test is not about.
    if (!std::filesystem::is_directory(entry->pw_dir)) GTEST_SKIP() << "the user's home does not exist";
    for (const char* variable : {static_cast<const char*>(nullptr), ""}) {
        const veltrane::testing::ScopedEnvironmentVariable homeVariable("HOME", variable);
        const Answer answer = appData();
        EXPECT_EQ(answer.result, S_OK);
        EXPECT_EQ(answer.path, windowsForm(entry->pw_dir));
    }
}

// Both "missing" and "home" are absent, so creating has to make the parent as well. The plain
// lookup runs first, while there is still nothing to find, and must leave the disk as it was.
TEST_F(KnownFoldersTest, MissingHomeIsCreatedOnlyWhenAsked) {
    const std::filesystem::path home = std_path() / "missing" / "home";
    const veltrane::testing::ScopedEnvironmentVariable homeVariable("HOME", home.c_str());

    const Answer missing = appData();
    EXPECT_EQ(missing.result, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(missing.path, u"");
    EXPECT_FALSE(std::filesystem::exists(std_path(u"missing")));

    const Answer created = appData(CSIDL_FLAG_CREATE);
    EXPECT_EQ(created.result, S_OK);
    EXPECT_EQ(created.path, windowsForm(home.string()));
    EXPECT_TRUE(std::filesystem::is_directory(home));
}

TEST_F(KnownFoldersTest, UnusableHomeFailsWithAnEmptyPath) {
    write_file(std_path(u"file"), "");
    // The two names and their slashes come to 262 characters, over the 260 of MAX_PATH whatever
    // the temp folder's length. Each name alone stays under the usual limit of 255 bytes, so it is
    // the whole path that is too long.
    const std::string tooLong = std_path().string() + "/" + std::string(120, 'a') + "/" + std::string(140, 'b');
    struct Case {
        std::string home;
        HRESULT result;
    };
    const Case cases[] = {
        {tooLong, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {std_path(u"file").string(), HRESULT_FROM_WIN32(ERROR_DIRECTORY)},
        {"relative/home", E_FAIL},
    };
    for (const Case& c : cases) {
        const veltrane::testing::ScopedEnvironmentVariable homeVariable("HOME", c.home.c_str());
        // The create flag is set so that a home that is merely missing would succeed; what remains
        // are homes that creating cannot help.
        const Answer answer = appData(CSIDL_FLAG_CREATE);
        EXPECT_EQ(answer.result, c.result) << c.home;
        EXPECT_EQ(answer.path, u"") << c.home;
    }
    // The length has to be checked before anything is created, or the outer folder of the long
    // path would be left behind.
    EXPECT_FALSE(std::filesystem::exists(std_path(std::string(120, 'a'))));
}

TEST_F(KnownFoldersTest, OtherFoldersAreUnknown) {
    for (int folder : {0x0 /* desktop */, 0x1C /* local application data */}) {
        // Starting with a non-empty string shows that the call itself empties the path when it
        // fails.
        char16_t path[MAX_PATH] = u"x";
        EXPECT_EQ(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG) << folder;
        EXPECT_EQ(path[0], u'\0');
    }
}

}  // namespace
}  // namespace win32
