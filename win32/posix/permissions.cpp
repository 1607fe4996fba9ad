// The permission bits of one file given to another: chmod(2) with stat(2)'s answer.
#include "win32/permissions.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "win32/posix/path_mapping.h"

namespace win32 {

void takePermissionsOf(const char16_t* model, const char16_t* file) {
    const std::optional<std::string> modelPath = posix::toPosixPathOrSetLastError(model);
    const std::optional<std::string> filePath = posix::toPosixPathOrSetLastError(file);
    struct stat status {};
    if (!modelPath || !filePath || ::stat(modelPath->c_str(), &status) != 0) return;
    ::chmod(filePath->c_str(), (status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) | S_IWUSR);
}

}  // namespace win32
