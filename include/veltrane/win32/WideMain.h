// The program's entry with its arguments in UTF-16, called by the platform's main.
#pragma once

// Defined by each program that links veltrane_wide_main.
int wideMain(int argc, char16_t** argv);
