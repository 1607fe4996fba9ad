// The one header that includes <windows.h>. Include it after the win32/ headers: its macros
// (ERROR_*, TRUE, MAX_PATH, ...) would otherwise rewrite our own constants of those names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32 {

// char16_t and wchar_t have the same size and representation on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* as_wcstr(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* as_writable_wcstr(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline char16_t* as_writable_u16cstr(wchar_t* s) { return reinterpret_cast<char16_t*>(s); }
// An array of strings, as wmain and CommandLineToArgvW hand them over.
inline char16_t** as_writable_u16cstr_array(wchar_t** strings) { return reinterpret_cast<char16_t**>(strings); }

}  // namespace win32
