// Tells whether the launcher has exited: the launcher keeps a named mutex object open while
// it runs, so the name can be claimed as new only once it has gone.
#pragma once

#include <memory>
#include <string>

#include "win32/scoped_handle.h"
#include "win32/types.h"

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
    // One attempt as tryLock(); while the name is taken, waits up to milliseconds for its
    // holder to let go (it owns the mutex, as the launcher does) and claims the name then.
    // A holder that does not own the mutex cannot be waited for: the call then takes its
    // whole time. Never much longer than milliseconds.
    bool tryLockFor(win32::DWORD milliseconds);
    // Frees the name if this guard holds it. Always returns true.
    bool unlock();

private:
    win32::KernelObjectHandle claim();

    std::string name;
    std::unique_ptr<win32::KernelObjectHandle> handle;
    bool locked;
};

}  // namespace veltrane::updater
