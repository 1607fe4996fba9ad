// Windows hands the program its arguments in UTF-16 already (-municode selects wmain).
#include "win32/WideMain.h"

#include "win32/windows/system_library.h"

int wmain(int argc, wchar_t** argv) {
    win32::restrictLibrarySearch();
    return wideMain(argc, reinterpret_cast<char16_t**>(argv));
}
