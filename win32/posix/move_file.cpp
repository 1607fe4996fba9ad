// MoveFileExW: rename(2) under Windows's rules for an existing target and its sharing rules
// (the source opened for delete; a target it replaces must be held by nobody), copy plus
// delete across file systems when the caller allows it, and syncing when asked to write
// through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/delete_file.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_copy.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/running_program.h"
#include "win32/posix/share_mode.h"

namespace win32 {
namespace {

using posix::FileDescriptor;

// Windows neither replaces a folder nor replaces anything with one, and keeps read-only
// files and running programs.
bool mayReplace(const struct stat& source, const struct stat& target, const std::string& targetPath) {
    if (S_ISDIR(source.st_mode) || S_ISDIR(target.st_mode)) return false;
    return !S_ISREG(target.st_mode) || ((target.st_mode & S_IWUSR) != 0 && !posix::isRunningProgram(targetPath));
}

int renameFile(const std::string& source, const std::string& target, bool replace) {
    return replace ? ::rename(source.c_str(), target.c_str())
                   : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
}

// The errno of syncing path to disk, 0 on success. What cannot be opened for reading (a
// link, a file without read permission) is left to the sync of its folder.
int syncError(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno == EACCES || errno == ELOOP ? 0 : errno;
    return ::fsync(file.get()) == 0 ? 0 : errno;
}

// A file made beside the target, removed again unless it became the target, claimed as the
// file a copy writes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : path_(posix::posixFolderOf(target) + "/.moving-XXXXXX"), file_(::mkostemp(path_.data(), O_CLOEXEC)) {
        if (file_.get() >= 0) posix::claimCopyTarget(file_.get());
    }
    ~TemporaryFile() {
        if (file_.get() >= 0 && !committed_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    int fd() const { return file_.get(); }
    void commit() { committed_ = true; }

private:
    std::string path_;
    FileDescriptor file_;
    bool committed_ = false;
};

// Copies the bytes, permission bits and times of source, read as CopyFileW reads it, into a
// synced file beside target, renames that over target, syncs target's folder, then deletes
// source. An observer of target sees the old file or the whole new one, and source goes only
// once target's name is on disk, so a power cut leaves at least one of the two. As on
// Windows, a source that cannot be deleted afterwards stays, and the move still succeeds.
// Returns the Windows error, ERROR_SUCCESS on success.
DWORD copyAcrossFileSystems(const std::string& source, const struct stat& sourceStatus, const std::string& target,
                            bool replace) {
    {
        DWORD error = ERROR_SUCCESS;
        const std::unique_ptr<FileDescriptor> input = posix::openCopySource(source, error);
        if (!input) return error;
        TemporaryFile copy(target);
        if (copy.fd() < 0) return posix::windowsErrorFromErrno(errno, copy.path());

        if (const int failure = posix::copyContents(input->get(), copy.fd(), sourceStatus); failure != 0)
            return posix::windowsErrorFromErrno(failure, target);
        if (::fsync(copy.fd()) != 0) return posix::windowsErrorFromErrno(errno, target);
        if (renameFile(copy.path(), target, replace) != 0) return posix::windowsErrorFromErrno(errno, target);
        copy.commit();
    }
    const std::string targetFolder = posix::posixFolderOf(target);
    if (const int error = syncError(targetFolder); error != 0) return posix::windowsErrorFromErrno(error, targetFolder);
    posix::deleteFile(source);
    return ERROR_SUCCESS;
}

}  // namespace

BOOL MoveFileExW(const char16_t* existingFileName, const char16_t* newFileName, DWORD flags) {
    const std::optional<std::string> source = posix::toPosixPathOrSetLastError(existingFileName);
    if (!source) return FALSE;
    const std::optional<std::string> target = posix::toPosixPathOrSetLastError(newFileName);
    if (!target) return FALSE;

    struct stat sourceStatus {};
    if (::lstat(source->c_str(), &sourceStatus) != 0)
        return posix::failWith(posix::windowsErrorFromErrno(errno, *source));
    // Windows leaves a name moved onto itself alone.
    if (*source == *target) return TRUE;

    // Windows opens the source, and a target it replaces, for delete, and holds them until
    // the names have moved. It refuses to replace a file that any handle holds, whatever
    // that shares.
    DWORD sharing = ERROR_SUCCESS;
    std::unique_ptr<FileDescriptor> sourceClaim = posix::claimEntry(*source, posix::kDeleteKind, posix::kAllKinds, sharing);
    if (sharing != ERROR_SUCCESS) return posix::failWith(sharing);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat targetStatus {};
    std::unique_ptr<FileDescriptor> targetClaim;
    if (replace && ::lstat(target->c_str(), &targetStatus) == 0) {
        targetClaim = posix::claimEntry(*target, posix::kDeleteKind, 0, sharing);
        if (sharing != ERROR_SUCCESS || !mayReplace(sourceStatus, targetStatus, *target))
            return posix::failWith(ERROR_ACCESS_DENIED);
    }

    if (renameFile(*source, *target, replace) != 0) {
        if (errno != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0 || S_ISDIR(sourceStatus.st_mode))
            return posix::failWith(posix::windowsErrorFromErrno(errno, *target));
        // Windows copies and deletes with handles of their own, as CopyFileW and DeleteFileW.
        sourceClaim.reset();
        const DWORD error = copyAcrossFileSystems(*source, sourceStatus, *target, replace);
        if (error != ERROR_SUCCESS) return posix::failWith(error);
    }

    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
        std::vector<std::string> synced = {*target, posix::posixFolderOf(*target)};
        if (posix::posixFolderOf(*source) != synced.back()) synced.push_back(posix::posixFolderOf(*source));
        for (const std::string& path : synced) {
            if (const int error = syncError(path); error != 0)
                return posix::failWith(posix::windowsErrorFromErrno(error, path));
        }
    }
    return TRUE;
}

}  // namespace win32
