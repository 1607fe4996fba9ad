// ScopedHandle: the one owner of an operating-system resource, closed by its destructor,
// and its traits for Win32 handles. The C runtime's streams and descriptors have theirs
// beside their calls (runtime.h, lowio.h).
#pragma once

#include <utility>

#include "win32/files.h"
#include "win32/handles.h"
#include "win32/types.h"

namespace win32 {

// Traits give the handle type, the value that holds nothing (invalid) and how to close one
// that holds something (close).
template <typename Traits>
class ScopedHandle {
public:
    using handle_type = typename Traits::handle_type;

    ScopedHandle() : handle_(Traits::invalid()) {}
    explicit ScopedHandle(handle_type handle) : handle_(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    bool valid() const { return handle_ != Traits::invalid(); }
    handle_type get() const { return handle_; }

    // Closes what is held, if anything, and holds handle instead.
    void reset(handle_type handle = Traits::invalid()) {
        if (valid()) Traits::close(handle_);
        handle_ = handle;
    }
    // Gives up ownership without closing: the caller closes what this returns.
    handle_type release() { return std::exchange(handle_, Traits::invalid()); }

private:
    handle_type handle_;
};

// A kernel object whose creation fails with a null handle: a mutex, a process, a thread.
struct KernelObjectTraits {
    using handle_type = HANDLE;
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE handle) { win32::CloseHandle(handle); }
};

// A handle from CreateFileW, whose failure is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using handle_type = HANDLE;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) { win32::CloseHandle(handle); }
};

// A handle from FindFirstFileW.
struct SearchHandleTraits {
    using handle_type = HANDLE;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) { win32::FindClose(handle); }
};

using KernelObjectHandle = ScopedHandle<KernelObjectTraits>;
using FileHandle = ScopedHandle<FileHandleTraits>;
using SearchHandle = ScopedHandle<SearchHandleTraits>;

}  // namespace win32
