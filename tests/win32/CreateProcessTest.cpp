// Real processes on both builds: the argument recorder started through CreateProcessW, its
// arguments as its own runtime split them. Under Wine the same cases check our POSIX
// splitter and errors against Windows.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "tests/win32/ChildExit.h"
#include "tests/win32/CurrentFolderTest.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

using Arguments = std::vector<std::string>;

// The recorder writes into its current directory, the test's folder.
class CreateProcessTest : public testing::CurrentFolderTest {
protected:
    // The recorder in Windows form, Z: being the POSIX root on both builds.
    static std::u16string recorderPath() { return u"Z:" + windows_text(ARGV_RECORDER_PATH); }

    // Starts commandLine the way the program starts the launcher.
    BOOL start(std::u16string commandLine, PROCESS_INFORMATION& started) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started = PROCESS_INFORMATION{};
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &started);
    }

    // The arguments the recorder received from commandLine, argv[0] included.
    Arguments recordedArguments(const std::u16string& commandLine) {
        PROCESS_INFORMATION started;
        if (!start(commandLine, started)) return {"<not started: " + std::to_string(GetLastError()) + ">"};
        EXPECT_NE(started.dwProcessId, 0u);
        const DWORD exitCode = testing::waitForExit(started);
        EXPECT_TRUE(CloseHandle(started.hThread));
        EXPECT_TRUE(CloseHandle(started.hProcess));
        if (exitCode != 0) return {"<exit code " + std::to_string(exitCode) + ">"};

        const std::string record = read_file(std_path(u"recorded-argv"));
        std::filesystem::remove(std_path(u"recorded-argv"));
        Arguments arguments;
        for (std::size_t start = 0; start < record.size();) {
            const std::size_t end = record.find('\0', start);
            arguments.push_back(record.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }
};

TEST_F(CreateProcessTest, ProgramGetsItsArgumentsAsItsRuntimeSplitsThem) {
    struct Case {
        std::u16string arguments;
        Arguments expected;
    };
    const Case cases[] = {
        {u"", {}},
        {u"a b", {"a", "b"}},
        {u"\"a b\" c", {"a b", "c"}},
        {u"\"\" x", {"", "x"}},
        {u"a\"b", {"ab"}},
        {u"a\\b a\\\\b", {"a\\b", "a\\\\b"}},
        {u"a\\\"b", {"a\"b"}},
        {u"\"C:\\x y\\\"", {"C:\\x y\""}},
        {u"\"C:\\x y\\\\\"", {"C:\\x y\\"}},
        {u"\"", {""}},
        {u"\\", {"\\"}},
        {u"a\tb", {"a", "b"}},
        {u"a\nb", {"a\nb"}},
        {u"%1", {"%1"}},
        {u"\u00e4\u20ac\U0001D11E", {"\u00e4\u20ac\U0001D11E"}},
        // "" inside quotes: a literal quote, and quoting goes on.
        {u"\"a\"\"b c\"", {"a\"b c"}},
        {u"\"\"\"a b\"\"\"", {"\"a b\""}},
    };
    const std::string recorder = veltrane::to_utf8(recorderPath());
    for (const Case& c : cases) {
        Arguments expected{recorder};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        const std::u16string commandLine = u"\"" + recorderPath() + u"\"" + (c.arguments.empty() ? u"" : u" ") + c.arguments;
        EXPECT_EQ(recordedArguments(commandLine), expected) << veltrane::to_utf8(c.arguments);
    }
}

TEST_F(CreateProcessTest, UnquotedProgramPath) {
    EXPECT_EQ(recordedArguments(recorderPath() + u" x"), (Arguments{veltrane::to_utf8(recorderPath()), "x"}));
}

TEST_F(CreateProcessTest, ProgramThatCannotStartFailsWithTheWindowsError) {
    write_file(std_path(u"text.exe"), "not a program\n");
    std::filesystem::permissions(std_path(u"text.exe"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory(std_path(u"folder.exe"));
    struct Case {
        std::u16string program;
        DWORD error;
    };
    // Windows looks the program up, so whatever part of its path is missing, the program is.
    const Case cases[] = {
        {windows_path(u"missing.exe"), ERROR_FILE_NOT_FOUND},
        {windows_path(u"no-such-folder") + u"\\p.exe", ERROR_FILE_NOT_FOUND},
        {windows_path(u"text.exe") + u"\\p.exe", ERROR_FILE_NOT_FOUND},
        {u"Q:\\p.exe", ERROR_FILE_NOT_FOUND},
        {u"\\\\server\\share\\p.exe", ERROR_FILE_NOT_FOUND},
        {windows_path(u"folder.exe"), ERROR_ACCESS_DENIED},
        {windows_path(u"folder.exe") + u"\\", ERROR_ACCESS_DENIED},
        {windows_path(u"text.exe"), ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        PROCESS_INFORMATION started;
        SetLastError(0);
        EXPECT_FALSE(start(u"\"" + c.program + u"\" a", started)) << veltrane::to_utf8(c.program);
        EXPECT_EQ(GetLastError(), c.error) << veltrane::to_utf8(c.program);
    }
}

}  // namespace
}  // namespace win32
