# The Windows version resource of our programs.
#
# A version field holds 16 bits, so the build number is spread over the last two:
# FileVersion and ProductVersion read MAJOR.MINOR.(BUILD / 65536).(BUILD % 65536), which
# is MAJOR.MINOR.0.BUILD up to build 65535 and keeps later builds in order above it.
# Build numbers above 4294967295 do not fit and fail the configure step.
string(REGEX REPLACE "^0+([0-9])" "\\1" _build_number "${VELTRANE_BUILD_NUMBER}")
string(LENGTH "${_build_number}" _build_number_length)
if(_build_number_length GREATER 10 OR (_build_number_length EQUAL 10 AND _build_number STRGREATER "4294967295"))
  message(FATAL_ERROR "VELTRANE_BUILD_NUMBER ${VELTRANE_BUILD_NUMBER} does not fit a version resource: at most 4294967295")
endif()
math(EXPR VELTRANE_VERSION_HIGH "${_build_number} / 65536")
math(EXPR VELTRANE_VERSION_LOW "${_build_number} % 65536")
set(VELTRANE_FILE_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${VELTRANE_VERSION_HIGH}.${VELTRANE_VERSION_LOW}")

# veltrane_version_resource(<target> DESCRIPTION <text>): gives the Windows exe <target> a
# version resource naming it and this build's version. Nothing on other platforms.
function(veltrane_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  set(VERSION_FIELDS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${VELTRANE_VERSION_HIGH},${VELTRANE_VERSION_LOW}")
  set(INTERNAL_NAME "${target}")
  set(ORIGINAL_FILENAME "${target}.exe")
  set(FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  enable_language(RC)
  target_sources(${target} PRIVATE ${rc})
endfunction()
