// Holding the launcher's name: one handle to the named mutex object, kept open.
#include "veltrane/launcher/LauncherInstance.h"

#include "common/LauncherContract.h"
#include "win32/errors.h"
#include "win32/scoped_handle.h"
#include "win32/sync.h"

namespace veltrane::launcher {

struct LauncherInstance::Name {
    win32::KernelObjectHandle handle;
};

// The launcher owns the mutex it creates, so that an updater's wait on it ends when the
// launcher's thread ends rather than at the updater's next look. Releasing only closes the
// handle: a ReleaseMutex first would wake the updater while the handle is still open, and
// it would find the name taken.
LauncherInstance::LauncherInstance()
    : name_(new Name{win32::KernelObjectHandle(win32::CreateMutexA(nullptr, win32::TRUE, kLauncherInstanceName))}),
      alreadyHeld_(false),
      error_(0) {
    const win32::DWORD lastError = win32::GetLastError();
    if (!name_->handle.valid()) {
        error_ = lastError;
    } else {
        alreadyHeld_ = lastError == win32::ERROR_ALREADY_EXISTS;
    }
}

LauncherInstance::~LauncherInstance() { release(); }

void LauncherInstance::release() { name_->handle.reset(); }

bool LauncherInstance::held() const { return name_->handle.valid(); }

bool LauncherInstance::alreadyHeld() const { return alreadyHeld_; }

std::uint32_t LauncherInstance::error() const { return error_; }

}  // namespace veltrane::launcher
