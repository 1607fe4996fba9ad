# Header-only libraries come from the host's Debian packages. The mingw build must not
# see the host's /usr/include, so their headers are copied into the build tree.
#
# Each is looked for here but needed only by the targets that link it: utfcpp by the
# filesystem, the updater and, natively, the POSIX layer; the date library by the log. A
# launcher's project that adds this tree and builds only the launcher library for Windows
# needs neither: a missing one fails only the build of a target that links it.
set(VELTRANE_DEPS_INCLUDE ${PROJECT_BINARY_DIR}/deps/include)

# veltrane_header_library(<target> PACKAGE <Debian package> HEADER <file> PATH <folder> COPY <names>...)
function(veltrane_header_library target)
  cmake_parse_arguments(ARG "" "PACKAGE;HEADER;PATH" "COPY" ${ARGN})
  add_library(${target} INTERFACE)
  find_path(${target}_INCLUDE_DIR ${ARG_HEADER} PATHS ${ARG_PATH} NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(${target}_INCLUDE_DIR)
    foreach(name IN LISTS ARG_COPY)
      get_filename_component(folder ${name} DIRECTORY)
      file(COPY ${${target}_INCLUDE_DIR}/${name} DESTINATION ${VELTRANE_DEPS_INCLUDE}/${folder})
    endforeach()
    target_include_directories(${target} SYSTEM INTERFACE $<BUILD_INTERFACE:${VELTRANE_DEPS_INCLUDE}>)
  else()
    add_custom_target(${target}_missing
      COMMAND ${CMAKE_COMMAND} -E echo "${ARG_HEADER} is missing: install the Debian package ${ARG_PACKAGE} (scripts/setup does)"
      COMMAND ${CMAKE_COMMAND} -E false)
    add_dependencies(${target} ${target}_missing)
  endif()
endfunction()

veltrane_header_library(veltrane_utfcpp PACKAGE libutfcpp-dev HEADER utf8.h PATH /usr/include/utf8cpp COPY utf8.h utf8)
veltrane_header_library(veltrane_date PACKAGE libhowardhinnant-date-dev HEADER date/date.h PATH /usr/include
                        COPY date/date.h)
target_compile_definitions(veltrane_date INTERFACE ONLY_C_LOCALE=1)
