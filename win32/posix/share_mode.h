// Windows' sharing rules between the open handles of one file, kept across every process
// that uses this layer by the kernel's open-file-description locks on marker bytes far past
// any end of file: each handle read-locks one byte for each kind of access it has and one
// for each kind it does not share, and an open checks the bytes of the others under a
// guard (claim_guard.h) that only this layer's opens take. The claim goes when the description closes, and
// dies with its process.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "win32/posix/kernel_object.h"
#include "win32/types.h"

namespace win32::posix {

// The kinds of access that sharing governs, as bits of one mask.
constexpr unsigned kReadKind = 1;
constexpr unsigned kWriteKind = 2;
constexpr unsigned kDeleteKind = 4;
constexpr unsigned kAllKinds = kReadKind | kWriteKind | kDeleteKind;

// The kinds a desired access asks for (GENERIC_READ, GENERIC_WRITE, DELETE). An access
// without any, such as a query handle's, takes no part in sharing.
unsigned accessKinds(DWORD desiredAccess);
// The kinds a share mode (FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE) lets others
// have.
unsigned sharedKinds(DWORD shareMode);

// Claims the kinds in access for the open file description of fd, which must be open for
// reading, while letting other handles have the kinds in shared: ERROR_SUCCESS, or
// ERROR_SHARING_VIOLATION (claiming nothing) when another handle does not share a kind
// asked for, or has one that shared leaves out. Only regular files take part: for anything
// else, and where the file system keeps no such locks, nothing is claimed and the answer is
// ERROR_SUCCESS. A traditional lock of another program over the marker bytes (a lock of
// the whole file) counts as a handle that has and denies every kind.
DWORD claimSharing(int fd, unsigned access, unsigned shared);

// open(2) of path with flags, but a regular file is opened for reading too where flags ask
// only for writing, so that the descriptor can carry a claim. A file this process may write
// but not read is opened for writing only, and such a descriptor claims nothing.
int openClaimable(const char* path, int flags, mode_t mode = 0);

// A claim on the entry at path itself (a link is not followed), held while the returned
// descriptor is open; a null one where nothing could be claimed: no such entry, a folder, a
// link, a file this process may not read. error is ERROR_SUCCESS or ERROR_SHARING_VIOLATION.
std::unique_ptr<FileDescriptor> claimEntry(const std::string& path, unsigned access, unsigned shared, DWORD& error);

}  // namespace win32::posix
