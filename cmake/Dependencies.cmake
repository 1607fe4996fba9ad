# Header-only libraries come from the host's Debian packages. The mingw build must not
# see the host's /usr/include, so their headers are copied into the build tree.
find_path(UTFCPP_INCLUDE_DIR utf8.h PATHS /usr/include/utf8cpp NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
find_path(DATE_INCLUDE_DIR date/date.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT UTFCPP_INCLUDE_DIR OR NOT DATE_INCLUDE_DIR)
  message(FATAL_ERROR "utfcpp or the date library is missing: run scripts/setup")
endif()

set(VELTRANE_DEPS_INCLUDE ${PROJECT_BINARY_DIR}/deps/include)
file(COPY ${UTFCPP_INCLUDE_DIR}/utf8.h ${UTFCPP_INCLUDE_DIR}/utf8 DESTINATION ${VELTRANE_DEPS_INCLUDE})
file(COPY ${DATE_INCLUDE_DIR}/date/date.h DESTINATION ${VELTRANE_DEPS_INCLUDE}/date)

add_library(utfcpp INTERFACE)
target_include_directories(utfcpp SYSTEM INTERFACE $<BUILD_INTERFACE:${VELTRANE_DEPS_INCLUDE}>)
add_library(date INTERFACE)
target_include_directories(date SYSTEM INTERFACE ${VELTRANE_DEPS_INCLUDE})
target_compile_definitions(date INTERFACE ONLY_C_LOCALE=1)
