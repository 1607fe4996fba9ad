// Tells whether the launcher has exited: the launcher keeps a named mutex object open while
// it runs, so the name can be claimed as new only once it has gone.
#pragma once

#include <memory>
#include <string>

#include "win32/scoped_handle.h"

namespace veltrane::updater {

class InstanceLock {
public:
    // Makes one claim attempt, so the guard may already be locked when this returns.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True once no other holder of the name existed at an attempt; then the name stays
    // claimed by this guard until unlock().
    bool tryLock();
    // Frees the name if this guard holds it. Always returns true.
    bool unlock();

private:
    void claim();

    std::string name;
    std::unique_ptr<win32::KernelObjectHandle> handle;
    bool locked;
};

}  // namespace veltrane::updater
