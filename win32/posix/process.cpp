// CreateProcessW: the command line split as the started program's C runtime would split
// it, the program token mapped from drive Z:, and the program started without waiting.
// GetConsoleWindow: whether this process has a controlling terminal. GetModuleFileNameW:
// the program's own file, as it was named when the program started. OpenProcess: a handle
// that tells through a process file descriptor whether a process has ended (see
// WaitForSingleObject in handles.cpp).
#include "win32/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/command_line.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/spawn.h"
#include "win32/sync.h"

namespace win32 {
namespace {

// A process handle, signalled once the process has ended; asked only, never waited for.
class ProcessObject : public posix::KernelObject {
public:
    DWORD wait(DWORD milliseconds) override {
        if (milliseconds != 0) return posix::failWith(ERROR_CALL_NOT_IMPLEMENTED, WAIT_FAILED);
        return ended() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

private:
    virtual bool ended() const = 0;
};

// The child of this process. Closing never waits: a child that has ended is reaped, one
// still running is left to run, and the system reaps it when this process ends.
class Process final : public ProcessObject {
public:
    explicit Process(pid_t pid) : pid_(pid) {}
    ~Process() override { ::waitpid(pid_, nullptr, WNOHANG); }

private:
    // Whether the child has ended, leaving it to be reaped on close.
    bool ended() const override {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t pid_;
};

// Any process, opened by its id: its process file descriptor becomes readable when it ends.
class OpenedProcess final : public ProcessObject {
public:
    explicit OpenedProcess(int pidfd) : pidfd_(pidfd) {}

private:
    bool ended() const override {
        pollfd poll{pidfd_.get(), POLLIN, 0};
        return ::poll(&poll, 1, 0) == 1;
    }

    posix::FileDescriptor pidfd_;
};

// A POSIX process has no thread object of its own to stand for; the handle only has to
// be closable.
class Thread final : public posix::KernelObject {};

// Windows looks the program up rather than opening its path, so a program it cannot find,
// whatever part of the path is missing or unusable, is a missing file.
DWORD startError(int failure, const std::string& program) {
    switch (failure) {
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        default: return posix::windowsErrorFromErrno(failure, program);
    }
}

// The POSIX side of a console is the controlling terminal, of a job the process group.
posix::Separation separationFor(DWORD creationFlags) {
    if ((creationFlags & CREATE_NO_WINDOW) != 0) return posix::Separation::Session;
    if ((creationFlags & CREATE_BREAKAWAY_FROM_JOB) != 0) return posix::Separation::ProcessGroup;
    return posix::Separation::None;
}

}  // namespace

BOOL CreateProcessW(const char16_t* applicationName, char16_t* commandLine, SECURITY_ATTRIBUTES*,
                    SECURITY_ATTRIBUTES*, BOOL inheritHandles, DWORD creationFlags, void* environment,
                    const char16_t* currentDirectory, STARTUPINFOW*, PROCESS_INFORMATION* processInformation) {
    if ((applicationName == nullptr && commandLine == nullptr) || processInformation == nullptr) {
        return posix::failWith(ERROR_INVALID_PARAMETER);
    }
    if (environment != nullptr || currentDirectory != nullptr) return posix::failWith(ERROR_CALL_NOT_IMPLEMENTED);
    // Windows finds the program by the shell's rule for the program name; the program
    // itself sees its arguments by its runtime's rules.
    const std::u16string_view line = commandLine != nullptr ? commandLine : applicationName;
    const std::u16string programName = applicationName != nullptr
                                           ? std::u16string(applicationName)
                                           : posix::splitCommandLine(line, posix::CommandLineRules::Shell).front();
    DWORD unusablePath = ERROR_SUCCESS;
    const std::optional<std::string> program = posix::toPosixPath(programName, unusablePath);
    if (!program) {
        // No program can be found there, as with a missing folder (see startError).
        return posix::failWith(ERROR_FILE_NOT_FOUND);
    }
    const std::vector<std::u16string> tokens = posix::splitCommandLine(line, posix::CommandLineRules::Runtime);
    std::vector<std::string> arguments;
    arguments.reserve(tokens.size());
    for (const std::u16string& token : tokens) arguments.push_back(veltrane::to_utf8(token));

    pid_t pid = 0;
    const int failure = posix::startProgram(*program, arguments, false, inheritHandles != FALSE, pid,
                                            separationFor(creationFlags));
    if (failure != 0) return posix::failWith(startError(failure, *program));
    processInformation->hProcess = posix::toHandle(new Process(pid));
    processInformation->hThread = posix::toHandle(new Thread);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

HWND GetConsoleWindow() {
    const posix::FileDescriptor terminal(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (terminal.get() < 0) return nullptr;
    static int console;
    return &console;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    const long pidfd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0);
    if (pidfd < 0) {
        return posix::failWith(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER
                                                                 : posix::windowsErrorFromErrno(errno),
                               HANDLE{nullptr});
    }
    return posix::toHandle(new OpenedProcess(static_cast<int>(pidfd)));
}

namespace {

// The program's file, or the Windows error of reading its name.
struct ProgramFile {
    std::string path;
    DWORD error = 0;
};

ProgramFile readProgramFile() {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0) return {std::string(), posix::windowsErrorFromErrno(errno)};
        // readlink cuts a long target without saying so: only a shorter answer is whole.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return {target, 0};
        }
        target.resize(target.size() * 2);
    }
}

// Windows names a module by the path it was loaded from: a later rename or delete of the
// running file changes nothing. /proc/self/exe follows the file, so it is read once, as
// the program starts.
const ProgramFile& startedFrom() {
    static const ProgramFile file = readProgramFile();
    return file;
}
[[gnu::constructor]] void readProgramFileAtStart() { startedFrom(); }

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, char16_t* fileName, DWORD size) {
    if (module != nullptr) return posix::failWith<DWORD>(ERROR_MOD_NOT_FOUND, 0);
    const ProgramFile& file = startedFrom();
    if (file.error != 0) return posix::failWith<DWORD>(file.error, 0);
    const std::u16string path = posix::toWindowsPath(file.path);
    if (size == 0) return posix::failWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
    const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
    std::copy_n(path.data(), copied, fileName);
    fileName[copied] = u'\0';
    if (copied < path.size()) return posix::failWith<DWORD>(ERROR_INSUFFICIENT_BUFFER, size);
    return static_cast<DWORD>(copied);
}

}  // namespace win32
