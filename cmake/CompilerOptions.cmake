# Warnings are errors on every build; sanitizers on request.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)

# No path of the build machine in what we build: __FILE__ and the debug information name
# sources relative to the checkout and the build folder, so that two checkouts of one
# commit build the same bytes. The log shows only a source's file name either way.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# A build folder keeps the compiler it was first configured with, whatever the toolchain
# file says now; one made with the posix thread model's would go on building with it.
if(WIN32 AND NOT CMAKE_CXX_COMPILER MATCHES "-win32$")
  message(FATAL_ERROR "${CMAKE_BINARY_DIR} builds with ${CMAKE_CXX_COMPILER}, but the Windows build needs the "
                      "win32 thread model's compiler (cmake/mingw-i686.cmake): delete that folder and configure again")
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
endif()

# libFuzzer coverage for everything, with the same sanitizers; only tests/fuzz links the
# fuzzer's main. Needs clang; scripts/fuzz sets this up in a build tree of its own.
option(VELTRANE_FUZZ "Build the fuzzers under tests/fuzz (clang)" OFF)
if(VELTRANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
