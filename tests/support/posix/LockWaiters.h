// Whether a lock request on a file waits in the kernel: /proc/locks lists waiters with "->".
// Polled, as nothing can be waited on for it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace veltrane::testing {

// How many lock requests on the file wait.
inline int lockWaitersOn(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return 0;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    int waiters = 0;
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) ++waiters;
    }
    return waiters;
}

// Returns once that many lock requests on file wait, or false after a minute without them.
inline bool awaitLockWaiter(const std::string& file, int waiters = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (lockWaitersOn(file) < waiters) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace veltrane::testing
