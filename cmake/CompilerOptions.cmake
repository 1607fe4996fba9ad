# Our targets link these three. The public headers, the ones a launcher includes, are under
# include/veltrane ("veltrane/launcher/UpdaterStart.h"): the only folder of ours on a
# launcher's include path, where no name of ours can meet a folder of the launcher's own. The
# include root names every other header of ours from the top of the tree ("win32/api.h",
# "tests/support/TempFolder.h"); the libraries a launcher links take it PRIVATE, so it never
# reaches the launcher. Our warnings are errors on every build; linked PRIVATE, they reach
# only the target's own sources, not GoogleTest's.
add_library(veltrane_public_headers INTERFACE)
target_include_directories(veltrane_public_headers INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                                             $<INSTALL_INTERFACE:include>)
# The public headers use C++17 (std::optional, std::filesystem).
target_compile_features(veltrane_public_headers INTERFACE cxx_std_17)
add_library(veltrane_include_root INTERFACE)
target_include_directories(veltrane_include_root INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(veltrane_include_root INTERFACE veltrane_public_headers)
add_library(veltrane_warnings INTERFACE)
target_compile_options(veltrane_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Werror)

# The platform folder of the Win32 surface (win32/windows or win32/posix) and of the tests
# of one platform only (windows/ or posix/ beside the shared ones).
if(WIN32)
  set(VELTRANE_PLATFORM windows)
else()
  set(VELTRANE_PLATFORM posix)
endif()

# No path of the build machine in what we build: __FILE__ and the debug information name
# sources relative to the checkout and the build folder, so that two checkouts of one
# commit build the same bytes. The log shows only a source's file name either way.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)

# The Windows build needs mingw-w64's win32 thread model (see cmake/mingw-i686.cmake): the
# posix one links winpthread. A build folder keeps the compiler it was first configured
# with, whatever the toolchain file says later, so the way out is a new folder.
if(WIN32 AND NOT CMAKE_CXX_COMPILER MATCHES "-win32$")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} is not mingw-w64's win32 thread model compiler "
                      "(i686-w64-mingw32-g++-win32), which this tree needs on Windows: configure a new build "
                      "folder with a toolchain file that names it, such as ${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake")
endif()

option(VELTRANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELTRANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained exe: no runtime DLL beyond the system's.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE)
  # Each function in a section of its own, so that the link leaves out what nothing calls
  # (the parts of our libraries that only their other users need).
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

# libFuzzer coverage for everything, with the same sanitizers; only tests/fuzz links the
# fuzzer's main. Needs clang; scripts/fuzz sets this up in a build tree of its own.
option(VELTRANE_FUZZ "Build the fuzzers under tests/fuzz (clang)" OFF)
if(VELTRANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Natively too the C++ runtime is linked in: the dynamic loader resolving the shared
# libstdc++'s symbols was most of the instructions of an update run. The sanitizers'
# runtimes take over parts of the shared one, so their builds keep it.
if(NOT WIN32 AND NOT VELTRANE_SANITIZE AND NOT VELTRANE_FUZZ)
  add_link_options(-static-libstdc++ -static-libgcc)
endif()
