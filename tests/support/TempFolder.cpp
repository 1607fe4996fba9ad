// The unique temporary folder of each test, and the std::filesystem helpers around it.
#include "tests/support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace veltrane::testing {

// Carries a test's folder from creation to removal and turns paths inside it into the forms tests
// need. SetUp names the folder after the running test and keeps it in root_, from which the path
// getters build and which TearDown hands to remove_folder. Failures are reported through
// GoogleTest, and a failed ASSERT in a helper returns from that helper only, so its caller runs
// on.
filesystem::path to_path(const stdfs::path& p) {
    std::string text = p.u8string();
    // "/tmp/a" becomes "Z:/tmp/a"; text that begins with a drive letter or a name stays as it is.
    if (!text.empty() && text[0] == '/') text.insert(0, "Z:");
    return filesystem::path::from_windows_string(text);
}

std::u16string windows_text(const stdfs::path& p) {
    std::u16string text = p.u16string();
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

void write_file(const stdfs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // ASSERT needs a void function, so a file that cannot be opened fails the test here and still
    // yields an empty string.
    EXPECT_TRUE(in.good()) << p;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_folder(const stdfs::path& p) { ASSERT_TRUE(stdfs::create_directories(p)) << p; }

void make_read_only(const stdfs::path& p) {
    stdfs::permissions(p, stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                       stdfs::perm_options::remove);
}

bool entry_exists(const stdfs::path& p) {
    std::error_code ignored;
    // A failed lookup gives a status of unknown type, which counts as no entry.
    return stdfs::exists(stdfs::symlink_status(p, ignored));
}

std::string missing_drive() {
    // Stops before Z:, the drive to_path gives to rooted POSIX paths.
    for (char letter = 'Q'; letter < 'Z'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        std::error_code ec;
        if (!stdfs::exists(stdfs::path(drive + "\\"), ec)) return drive;
    }
    ADD_FAILURE() << "every drive letter from Q: to Y: has a drive";
    return "Q:";
}

stdfs::path make_unique_folder(const std::string& prefix) {
    std::random_device random;
    const stdfs::path base = stdfs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << prefix << "-" << std::hex << random();
        std::string folder = name.str();
        // Parameterized tests have '/' in their names, which would point into a folder that does
        // not exist: "All/Suite-Case/0" becomes "All_Suite-Case_0".
        for (char& c : folder)
            if (c == '/') c = '_';
        std::error_code ec;
        // False also when the name is already taken, so an existing folder is never shared and the
        // next number is tried.
        if (stdfs::create_directory(base / folder, ec)) return base / folder;
    }
    ADD_FAILURE() << "no unique folder in " << base;
    return {};
}

void remove_folder(const stdfs::path& folder) {
    // Empty when SetUp got no folder; TearDown runs even then.
    if (folder.empty()) return;
    // Read-only entries would stop the removal on Windows.
    std::error_code ignored;
    stdfs::permissions(folder, stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
    for (auto it = stdfs::recursive_directory_iterator(folder, ignored); it != stdfs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Setting permissions follows links and could change a target outside the folder. A
        // subfolder gets its rights here before increment descends into it.
        if (!it->is_symlink(ignored))
            stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
    }
    std::error_code ec;
    stdfs::remove_all(folder, ec);
    EXPECT_FALSE(ec) << "could not remove " << folder << ": " << ec.message();
}

void TempFolder::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = make_unique_folder(std::string("veltrane-") + test->test_suite_name() + "-" + test->name());
    ASSERT_FALSE(root_.empty());
}

void TempFolder::TearDown() { remove_folder(root_); }

stdfs::path TempFolder::std_path(std::string_view name) const {
    // Joining an empty name would add a trailing separator to root_.
    return name.empty() ? root_ : root_ / stdfs::u8path(name);
}

stdfs::path TempFolder::std_path(std::u16string_view name) const {
    return name.empty() ? root_ : root_ / name;
}

filesystem::path TempFolder::our_path(std::string_view name) const { return to_path(root_) / name; }

std::u16string TempFolder::windows_path(std::u16string_view name) const { return windows_text(std_path(name)); }

}  // namespace veltrane::testing
