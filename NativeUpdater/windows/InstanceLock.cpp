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

bool InstanceLock::unlock() {
    handle->reset();
    locked = false;
    return true;
}

void InstanceLock::claim() {
    handle->reset(win32::CreateMutexA(nullptr, win32::FALSE, name.c_str()));
    locked = win32::GetLastError() != win32::ERROR_ALREADY_EXISTS;
    // Never keep the launcher's object alive through a second handle.
    if (!locked) handle->reset();
}

}  // namespace veltrane::updater
