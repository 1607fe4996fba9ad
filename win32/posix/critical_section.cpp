// Critical sections as recursive POSIX mutexes: like a Windows critical section, one may be
// entered again by the thread that holds it.
#include "win32/critical_section.h"

#include <pthread.h>

#include <new>

namespace win32 {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION) &&
              alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

pthread_mutex_t* native(CRITICAL_SECTION* section) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(section->opaque));
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (section->opaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(native(section)); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(native(section)); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(native(section)); }

}  // namespace win32
