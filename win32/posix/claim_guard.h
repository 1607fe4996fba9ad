// The guard under which one open of a file checks and takes its sharing claim, so that opens
// of one file take turns. It is a one-byte open-file-description read lock that its holder
// checks no other description holds, on a byte no file reaches and no other program locks:
// another program's lock never makes an open wait (a lock over the whole file meets the
// claim itself), and a holder that stays (a stopped process) is waited for only a while.
#pragma once

#include <sys/types.h>

namespace win32::posix {

// What one try at the guard found.
enum class GuardTry {
    Held,    // this description holds the guard
    Busy,    // another open of this layer holds it: try again
    Foreign  // another program's lock covers the byte, or the file system keeps no such locks
};

// One try at the guard on byte for the description of fd (open for reading), without
// waiting. A Held guard is released with releaseGuard.
GuardTry tryGuard(int fd, off_t byte);
void releaseGuard(int fd, off_t byte);

// Held from construction to destruction where it could be had: tried again while another
// open holds it, for at most kPatienceMilliseconds in all; after that, or where another
// program's lock covers the byte, the claim goes on without it.
class ClaimGuard {
public:
    static constexpr long kPatienceMilliseconds = 2000;

    ClaimGuard(int fd, off_t byte);
    ~ClaimGuard();
    ClaimGuard(const ClaimGuard&) = delete;
    ClaimGuard& operator=(const ClaimGuard&) = delete;

    bool held() const { return held_; }

private:
    int fd_;
    off_t byte_;
    bool held_ = false;
};

}  // namespace win32::posix
