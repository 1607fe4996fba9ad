// Functions of the system's own libraries beyond the kernel, loaded from the system folder
// only. Windows looks for a library that is not one of its known system libraries first in
// the program's folder, which for the updater may be a downloads folder others can write
// to; so the programs import nothing but the kernel and the C runtime and find the rest
// here, after restrictLibrarySearch.
#pragma once

#include "win32/windows/windows_sdk.h"

namespace win32 {

// Makes every later library load, the system's own included, search the system folder
// only. Where the system cannot do that (Windows 7 without the update that brought
// SetDefaultDllDirectories), it only takes the current folder out of the search: a library
// loaded by name is still looked for in the program's folder first. findSystemFunction
// then names each library by its full path in the system folder, where the libraries that
// one needs are looked for first too. Called first thing, before any other library loads.
void restrictLibrarySearch();

// The address of name in library (such as L"user32.dll"), loaded from the system folder
// and kept loaded to the end of the process, since the address points into it (and the
// shell may still have threads running in it at exit). Null, with the thread's last error
// set, when the library or the function cannot be had.
FARPROC findSystemFunction(const wchar_t* library, const char* name);

// A system function of the type Function (decltype of the SDK's declaration), looked up on
// first use and then remembered, with the error when it could not be had.
template <typename Function>
class SystemFunction {
public:
    SystemFunction(const wchar_t* library, const char* name)
        : address_(findSystemFunction(library, name)), error_(address_ == nullptr ? ::GetLastError() : 0) {}

    // The function, or null with the thread's last error set to why it could not be had.
    Function* get() const {
        if (address_ == nullptr) ::SetLastError(error_);
        // By way of void (*)(), the cast between unrelated function types that compilers accept.
        return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(address_));
    }

private:
    FARPROC address_;
    DWORD error_;
};

}  // namespace win32
