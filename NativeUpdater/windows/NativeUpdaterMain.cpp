/*
 * Exits with 0 when at least two arguments follow the program name, else -1.
 */
#include "win32/WideMain.h"

int wideMain(int argc, char16_t**) { return argc < 3 ? -1 : 0; }
