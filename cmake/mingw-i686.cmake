# 32-bit Windows with mingw-w64; tests run under Wine. The win32 thread model: the posix one
# links winpthread, whose thread and clock code brings SetThreadContext, SuspendThread and
# SetSystemTime into the import table, which virus scanners hold against a program. Without
# it there is no std::mutex or std::thread: win32/critical_section.h is the lock.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
# The prefixes a project names (-DCMAKE_PREFIX_PATH=PREFIX, or the environment's) hold what
# was built for this target, such as an installed NativeUpdater: each is a root of its own,
# searched as it is, while the host's folders stay out of every search.
string(REPLACE ":" ";" _environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH} ${_environment_prefixes})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
