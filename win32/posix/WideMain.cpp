// POSIX hands the program bytes; it wants UTF-16. Ill-formed UTF-8 in an argument becomes
// U+FFFD where it is ill-formed, so no argument can stop the program.
#include <string>
#include <vector>

#include "veltrane/win32/WideMain.h"
#include "win32/posix/system_text.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(win32::posix::utf16FromSystemText(argv[i]));
    std::vector<char16_t*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return wideMain(argc, pointers.data());
}
