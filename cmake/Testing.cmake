# veltrane_add_tests(<name> SOURCES ... LIBRARIES ...): one GoogleTest program.
# Natively every test case is its own CTest test; under Wine the program runs whole, since
# each Wine start costs about a second.
include(GoogleTest)

function(veltrane_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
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
                   -P ${CMAKE_SOURCE_DIR}/tests/support/MakePosixLinks.cmake)
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${ARG_FIXTURE})
endfunction()
