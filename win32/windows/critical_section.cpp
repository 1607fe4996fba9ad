// Critical sections, straight from kernel32.
#include "win32/critical_section.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {
namespace {

// Hands each critical section call to kernel32 on the caller's own storage, which native() views
// as the system's structure; the assert stops the build if that storage is too small or too
// loosely aligned for kernel32 to use.
static_assert(sizeof(::CRITICAL_SECTION) <= sizeof(CRITICAL_SECTION) &&
              alignof(::CRITICAL_SECTION) <= alignof(CRITICAL_SECTION));

::CRITICAL_SECTION* native(CRITICAL_SECTION* section) { return reinterpret_cast<::CRITICAL_SECTION*>(section); }

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) { ::InitializeCriticalSection(native(section)); }
void EnterCriticalSection(CRITICAL_SECTION* section) { ::EnterCriticalSection(native(section)); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { ::LeaveCriticalSection(native(section)); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { ::DeleteCriticalSection(native(section)); }

}  // namespace win32
