// A fixture that gives each test a unique, empty folder in the system's temporary folder,
// removed with everything in it afterwards. The test reaches the folder as a std::filesystem
// path, to set up and check files independently of the code under test, as our path, and as
// Windows text for the win32 calls. The helpers work through std::filesystem alone, so a
// broken call under test cannot leave folders behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "filesystem/path.h"
#include "tests/support/ErrorCodePrinter.h"
#include "tests/support/PathPrinter.h"

namespace veltrane::testing {

namespace stdfs = std::filesystem;

// Non-ASCII names: two-byte, three-byte and four-byte UTF-8 (a surrogate pair in UTF-16).
inline const std::string kUmlaut = "\xC3\xA4";
inline const std::string kEuro = "\xE2\x82\xAC";
inline const std::string kClef = "\xF0\x9D\x84\x9E";

// Our path for a std::filesystem path. A rooted POSIX path is on drive Z:.
filesystem::path to_path(const stdfs::path& p);

// A std::filesystem path as Windows text: backslashes between names; a rooted POSIX path
// stays rooted, on the current drive.
std::u16string windows_text(const stdfs::path& p);

// Writes bytes to a new or truncated file.
void write_file(const stdfs::path& p, std::string_view bytes);
// The whole content of a file.
std::string read_file(const stdfs::path& p);
// Makes the folder and the folders on the way to it.
void make_folder(const stdfs::path& p);
// Takes every write permission away.
void make_read_only(const stdfs::path& p);
// Whether there is an entry of that name, a dangling link included.
bool entry_exists(const stdfs::path& p);

// A drive letter with no drive behind it, as "X:".
std::string missing_drive();

// Restores the process's current directory.
class current_directory_guard {
public:
    current_directory_guard() : saved_(stdfs::current_path()) {}
    ~current_directory_guard() { stdfs::current_path(saved_); }
    current_directory_guard(const current_directory_guard&) = delete;
    current_directory_guard& operator=(const current_directory_guard&) = delete;

private:
    stdfs::path saved_;
};

// A unique, empty folder in the system's temporary folder, its name beginning with `prefix`,
// removed with everything in it, read-only entries included, by remove_folder. A failure to
// make or remove one is a test failure.
stdfs::path make_unique_folder(const std::string& prefix);
void remove_folder(const stdfs::path& folder);

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder, or a name inside it in generic syntax ('/' between names), given in UTF-8
    // or in UTF-16.
    stdfs::path std_path(std::string_view name = {}) const;
    stdfs::path std_path(std::u16string_view name) const;
    filesystem::path our_path(std::string_view name = {}) const;
    std::u16string windows_path(std::u16string_view name = {}) const;

private:
    stdfs::path root_;
};

}  // namespace veltrane::testing
