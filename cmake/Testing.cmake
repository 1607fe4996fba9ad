# GoogleTest: the Debian package natively, built from Debian's sources for mingw.
if(WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Its own CMake files define the GTest:: aliases.
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The win32 thread model has no std::mutex for GoogleTest's Notification: ours instead.
  target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
  target_compile_options(gtest PUBLIC -include ${PROJECT_SOURCE_DIR}/tests/support/windows/GTestNotification.h)
else()
  find_package(GTest REQUIRED)
endif()

# veltrane_add_tests(<name> SOURCES ... [POSIX_SOURCES posix/...] [WINDOWS_SOURCES windows/...]
#                    LIBRARIES ...): one GoogleTest program.
# A test of one platform only is in a folder posix/ or windows/ beside the shared ones and
# named under POSIX_SOURCES or WINDOWS_SOURCES; a build takes its own platform's.
# Natively every test case is its own CTest test; under Wine the program runs whole, since
# each Wine start costs about a second.
include(GoogleTest)

function(veltrane_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;POSIX_SOURCES;WINDOWS_SOURCES;LIBRARIES" ${ARGN})
  foreach(platform posix windows)
    string(TOUPPER ${platform} kind)
    foreach(source IN LISTS ARG_${kind}_SOURCES)
      if(NOT source MATCHES "(^|/)${platform}/[^/]+$")
        message(FATAL_ERROR "${name}: ${source} is for ${platform} only, so it belongs in a folder ${platform}/")
      endif()
    endforeach()
  endforeach()
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "(^|/)(posix|windows)/")
      message(FATAL_ERROR "${name}: ${source} is for one platform: name it under POSIX_SOURCES or WINDOWS_SOURCES")
    endif()
  endforeach()
  string(TOUPPER ${VELTRANE_PLATFORM} kind)
  add_executable(${name} ${ARG_SOURCES} ${ARG_${kind}_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} veltrane_include_root veltrane_warnings
                                        GTest::gtest GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# veltrane_add_posix_links(<test> FIXTURE <fixture> DIR <folder> [FOLDERS <name>...]
#                          [FILES <name>=<text>...] LINKS <name>=<target>...)
# A test that makes the folder of POSIX links a Wine run reads, as the setup of <fixture>.
function(veltrane_add_posix_links name)
  cmake_parse_arguments(ARG "" "FIXTURE;DIR" "FOLDERS;FILES;LINKS" ${ARGN})
  foreach(kind FOLDERS FILES LINKS)
    list(JOIN ARG_${kind} "," ${kind})
  endforeach()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DDIR=${ARG_DIR} -DFOLDERS=${FOLDERS} -DFILES=${FILES} -DLINKS=${LINKS}
                   -P ${PROJECT_SOURCE_DIR}/tests/support/MakePosixLinks.cmake)
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${ARG_FIXTURE})
endfunction()
