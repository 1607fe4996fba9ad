// Windows hands the program its arguments in UTF-16 already (-municode selects wmain).
#include "veltrane/win32/WideMain.h"

#include "win32/windows/system_library.h"
#include "win32/windows/windows_sdk.h"

int wmain(int argc, wchar_t** argv) {
    win32::restrictLibrarySearch();
    return wideMain(argc, win32::as_writable_u16cstr_array(argv));
}
