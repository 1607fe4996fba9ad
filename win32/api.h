// The Win32 surface of the program. Everything above win32/ reaches the operating system
// through these declarations only, and reads the same on both builds.
#pragma once

#include "win32/environment.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/lowio.h"
#include "win32/process.h"
#include "win32/program_formats.h"
#include "win32/random.h"
#include "win32/runtime.h"
#include "win32/shell.h"
#include "win32/sync.h"
#include "win32/types.h"
#include "win32/ui.h"
