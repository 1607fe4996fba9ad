// Built on std::filesystem, not on the calls under test, so a broken call cannot leave
// folders behind.
#include "tests/win32/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>

namespace win32::testing {

// Gives each test a folder of its own under the system's temp directory and deletes it afterwards;
// the helpers resolve their names against that folder. create_directory returns false when the
// name is already taken, so the loop draws new random numbers until it has made the folder itself.
// Other failures throw.
void TempFolderTest::SetUp() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    do {
        folder_ = base / ("win32-test-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder_));
}

void TempFolderTest::TearDown() {
    // Read-only entries would stop the removal on Windows.
    std::error_code ignored;
    // Permissions are added to a folder before the increment descends into it, so one that was
    // unreadable can be listed. An error ends the walk instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // permissions follows links, so a link could change a file outside the folder.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    EXPECT_FALSE(error) << error.message();
}

std::u16string TempFolderTest::windowsText(const std::filesystem::path& path) {
    std::u16string text = path.u16string();
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}

void TempFolderTest::writeFile(std::u16string_view name, std::string_view bytes) const {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

std::string TempFolderTest::readFile(std::u16string_view name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolderTest::makeFolder(std::u16string_view name) const {
    // Makes missing parents too, and fails the test if the folder already exists.
    ASSERT_TRUE(std::filesystem::create_directories(folder_ / name));
}

void TempFolderTest::makeReadOnly(std::u16string_view name) const {
    std::filesystem::permissions(folder_ / name,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

bool TempFolderTest::exists(std::u16string_view name) const {
    std::error_code ignored;
    // symlink_status does not follow the link, which is why a dangling one counts.
    return std::filesystem::exists(std::filesystem::symlink_status(folder_ / name, ignored));
}

}  // namespace win32::testing
