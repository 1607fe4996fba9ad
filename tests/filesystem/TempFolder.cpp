// The unique temporary folder of each filesystem test.
#include "TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace veltrane::filesystem::testing_support {

// Gives a test a folder of its own and names what is in it in two ways: std_path for the standard
// library, which prepares and checks the files, and our_path for the code under test. Both build
// on root_, which SetUp fills and TearDown removes, so they depend on SetUp having run. to_path
// joins the two worlds by putting Z: before a rooted POSIX path: /tmp/a becomes Z:/tmp/a.
path to_path(const stdfs::path& p) {
    std::string text = p.u8string();
    if (!text.empty() && text[0] == '/') text.insert(0, "Z:");
    return path::from_windows_string(text);
}

void write_file(const stdfs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << p;
}

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in.good()) << p;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Z: is left out because to_path uses it for the POSIX root. A drive whose check fails with an
// error also counts as missing.
std::string missing_drive() {
    for (char letter = 'Q'; letter < 'Z'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        std::error_code ec;
        if (!stdfs::exists(stdfs::path(drive + "\\"), ec)) return drive;
    }
    ADD_FAILURE() << "every drive letter from Q: to Y: has a drive";
    return "Q:";
}

void TempFolder::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::random_device random;
    const stdfs::path base = stdfs::temp_directory_path();
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
        std::ostringstream name;
        name << "veltrane-" << test->test_suite_name() << "-" << test->name() << "-" << std::hex
             << random();
        std::string folder = name.str();
        // Names of parameterized tests contain slashes, which would ask for nested folders.
        for (char& c : folder)
            if (c == '/') c = '_';
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so a collision leads to
        // another random number instead of a shared folder.
        if (stdfs::create_directory(base / folder, ec)) root_ = base / folder;
    }
    ASSERT_FALSE(root_.empty()) << "no unique folder in " << base;
}

void TempFolder::TearDown() {
    if (root_.empty()) return;
    std::error_code ec;
    stdfs::permissions(root_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(root_, ec);
    EXPECT_FALSE(ec) << "could not remove " << root_ << ": " << ec.message();
}

stdfs::path TempFolder::std_path(std::string_view relative) const {
    return relative.empty() ? root_ : root_ / stdfs::u8path(relative);
}

path TempFolder::our_path(std::string_view relative) const {
    return to_path(root_) / relative;
}

}  // namespace veltrane::filesystem::testing_support
