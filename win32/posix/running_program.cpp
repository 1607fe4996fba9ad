// Linux keeps a file that a process executes from being opened for writing, and says so.
#include "win32/posix/running_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "win32/posix/kernel_object.h"

namespace win32::posix {

bool isRunningProgram(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return false;
    const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file.get() < 0 && errno == ETXTBSY;
}

}  // namespace win32::posix
