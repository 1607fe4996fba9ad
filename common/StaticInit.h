// The order in which the program's own static objects are built: lower first, and
// destroyed in reverse. Every such object names its place here.
#pragma once

#define VELTRANE_INIT_PRIORITY(n) __attribute__((init_priority(n)))

#define VELTRANE_INIT_BUILD_INFO 1000
#define VELTRANE_INIT_LOG_SYSTEM 1100
#define VELTRANE_INIT_PENDING_LINES 1110
#define VELTRANE_INIT_LOG_FILE_SINK 1120
