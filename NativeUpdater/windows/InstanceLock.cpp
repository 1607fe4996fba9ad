// Claiming the launcher's name. Only ERROR_ALREADY_EXISTS means the launcher still runs;
// any other failure lets the update go ahead rather than block it.
#include "NativeUpdater/windows/InstanceLock.h"

#include "win32/errors.h"
#include "win32/sync.h"

namespace veltrane::updater {

InstanceLock::InstanceLock(const std::string& lockName)
    : name(lockName), handle(std::make_unique<win32::KernelObjectHandle>()), locked(false) {
    claim();
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock() {
    if (!locked) claim();
    return locked;
}

bool InstanceLock::tryLockFor(win32::DWORD milliseconds) {
    if (locked) return true;
    const unsigned long long start = win32::GetTickCount64();
    win32::KernelObjectHandle holders = claim();
    if (locked) return true;
    const win32::DWORD waited = win32::WaitForSingleObject(holders.get(), milliseconds);
    if (waited == win32::WAIT_TIMEOUT) return false;
    if (waited == win32::WAIT_OBJECT_0 || waited == win32::WAIT_ABANDONED) {
        // Owning the mutex says only that its owner let go; whether every holder has, only a
        // new claim tells.
        win32::ReleaseMutex(holders.get());
        holders.reset();
        claim();
        if (locked) return true;
    }
    const unsigned long long spent = win32::GetTickCount64() - start;
    if (spent < milliseconds) win32::Sleep(static_cast<win32::DWORD>(milliseconds - spent));
    return false;
}

bool InstanceLock::unlock() {
    handle->reset();
    locked = false;
    return true;
}

// Keeps the handle of a new object as the claim. The handle of an existing one goes back
// to the caller, to wait on or to drop at once: keeping it would keep the launcher's object
// alive.
win32::KernelObjectHandle InstanceLock::claim() {
    win32::KernelObjectHandle object(win32::CreateMutexA(nullptr, win32::FALSE, name.c_str()));
    locked = win32::GetLastError() != win32::ERROR_ALREADY_EXISTS;
    if (locked) handle->reset(object.release());
    return object;
}

}  // namespace veltrane::updater
