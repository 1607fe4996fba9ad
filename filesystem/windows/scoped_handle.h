// Owned Win32 handles, released by their destructor.
#pragma once

#include <utility>

#include "win32/api.h"

namespace veltrane::filesystem {

// Owns one handle and closes it exactly once, with INVALID_HANDLE_VALUE standing for empty.
// Ownership moves through release(), which empties the source, so the moved-from object closes
// nothing. The traits pick CloseHandle or FindClose, because a search handle must not go to
// CloseHandle.
template <typename Traits>
class scoped_handle {
public:
    explicit scoped_handle(win32::HANDLE handle = win32::INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~scoped_handle() { reset(); }
    scoped_handle(const scoped_handle&) = delete;
    scoped_handle& operator=(const scoped_handle&) = delete;
    scoped_handle(scoped_handle&& other) noexcept : handle_(other.release()) {}
    scoped_handle& operator=(scoped_handle&& other) noexcept {
        if (this != &other) {
            // The handle held so far is closed before the new one is taken; without the self-test,
            // a self-move would close a handle still in use.
            reset();
            handle_ = other.release();
        }
        return *this;
    }

    bool valid() const { return handle_ != win32::INVALID_HANDLE_VALUE; }
    win32::HANDLE get() const { return handle_; }

private:
    win32::HANDLE release() { return std::exchange(handle_, win32::INVALID_HANDLE_VALUE); }
    void reset() {
        // release() empties the field before the close, so a repeated reset() does nothing.
        if (valid()) Traits::close(release());
    }

    win32::HANDLE handle_;
};

struct kernel_handle_traits {
    static void close(win32::HANDLE handle) { win32::CloseHandle(handle); }
};
struct search_handle_traits {
    static void close(win32::HANDLE handle) { win32::FindClose(handle); }
};

// A handle from CreateFileW.
using kernel_handle = scoped_handle<kernel_handle_traits>;
// A handle from FindFirstFileW.
using search_handle = scoped_handle<search_handle_traits>;

}  // namespace veltrane::filesystem
