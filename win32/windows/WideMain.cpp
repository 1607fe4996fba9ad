// Windows hands the program its arguments in UTF-16 already (-municode selects wmain).
#include "win32/WideMain.h"

#include "win32/windows/windows_sdk.h"

int wmain(int argc, wchar_t** argv) { return wideMain(argc, reinterpret_cast<char16_t**>(argv)); }
