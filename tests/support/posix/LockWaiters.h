// Whether a lock request on a file waits in the kernel: /proc/locks lists waiters with "->".
// Polled, as nothing can be waited on for it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace veltrane::testing {

inline bool someoneWaitsForLockOn(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    }
    return false;
}

// Returns once a lock request on file waits, or false after a minute without one.
inline bool awaitLockWaiter(const std::string& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!someoneWaitsForLockOn(file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace veltrane::testing
