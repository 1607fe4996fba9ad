// Holding the launcher's name: one handle to the named mutex object, kept open.
#include "launcher/LauncherInstance.h"

#include "common/LauncherContract.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace veltrane::launcher {

LauncherInstance::LauncherInstance()
    : handle_(win32::CreateMutexA(nullptr, win32::FALSE, kLauncherInstanceName)), alreadyHeld_(false), error_(0) {
    const win32::DWORD lastError = win32::GetLastError();
    if (handle_ == nullptr) {
        error_ = lastError;
    } else {
        alreadyHeld_ = lastError == win32::ERROR_ALREADY_EXISTS;
    }
}

LauncherInstance::~LauncherInstance() { release(); }

void LauncherInstance::release() {
    if (handle_ == nullptr) return;
    win32::CloseHandle(handle_);
    handle_ = nullptr;
}

bool LauncherInstance::held() const { return handle_ != nullptr; }

bool LauncherInstance::alreadyHeld() const { return alreadyHeld_; }

std::uint32_t LauncherInstance::error() const { return error_; }

}  // namespace veltrane::launcher
