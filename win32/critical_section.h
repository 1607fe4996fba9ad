// The in-process lock, and the owner that keeps one for as long as it lives.
#pragma once

namespace win32 {

// Room for the platform's own lock; its implementation checks that it fits.
struct CRITICAL_SECTION {
    alignas(8) unsigned char opaque[48];
};

// As on Windows, the thread that holds a critical section may enter it again; it is free
// once every entry is left.
void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// A critical section initialised on construction and deleted on destruction; lock() and
// unlock() make it usable with std::lock_guard.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    ~CriticalSection() { DeleteCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { EnterCriticalSection(&section); }
    void unlock() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

}  // namespace win32
