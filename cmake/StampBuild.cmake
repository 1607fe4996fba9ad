# The build's number, time and commit, written into a header at configure time and rewritten
# only when they change, so that a build with nothing changed has nothing to do. The
# configure step runs again by itself when the checkout's commit moves (git's HEAD, its
# branch's ref or the packed refs change). The time honours SOURCE_DATE_EPOCH for
# reproducible builds; without it, the time of the first configure for this commit and
# number stays.
#
# veltrane_stamp_build(<header>)
function(veltrane_stamp_build header)
  set(commit_id "0000000000000000000000000000000000000000")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE toplevel RESULT_VARIABLE toplevel_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_real)
    if(toplevel_result EQUAL 0)
      file(REAL_PATH "${toplevel}" toplevel_real)
    endif()
    # Only the project's own checkout counts, not a repository that merely contains it.
    if(toplevel_result EQUAL 0 AND toplevel_real STREQUAL source_real)
      execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse HEAD
                      OUTPUT_VARIABLE head RESULT_VARIABLE head_result
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(head_result EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        string(LENGTH "${head}" head_length)
        if(head_length EQUAL 40)
          set(commit_id "${head}")
        endif()
      endif()
      # The files whose change moves HEAD: only those that exist (a missing one would make
      # every build configure again).
      set(watched HEAD packed-refs)
      execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} symbolic-ref -q HEAD
                      OUTPUT_VARIABLE branch RESULT_VARIABLE branch_result
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(branch_result EQUAL 0)
        list(APPEND watched ${branch})
      endif()
      foreach(name IN LISTS watched)
        execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute --git-path ${name}
                        OUTPUT_VARIABLE file RESULT_VARIABLE file_result
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(file_result EQUAL 0 AND EXISTS "${file}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
        endif()
      endforeach()
    endif()
  endif()

  string(TIMESTAMP build_time "%Y-%m-%dT%H:%M:%SZ" UTC)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS ${header})
    file(STRINGS ${header} stamped REGEX "^#define VELTRANE_")
    if("#define VELTRANE_BUILD_NUMBER \"${VELTRANE_BUILD_NUMBER}\"" IN_LIST stamped AND
       "#define VELTRANE_COMMIT_ID \"${commit_id}\"" IN_LIST stamped)
      foreach(line IN LISTS stamped)
        if(line MATCHES "^#define VELTRANE_BUILD_TIME \"([^\"]+)\"$")
          set(build_time "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endif()

  file(CONFIGURE OUTPUT ${header} CONTENT
    "// Generated at configure time; do not edit.
#pragma once
#define VELTRANE_BUILD_NUMBER \"${VELTRANE_BUILD_NUMBER}\"
#define VELTRANE_BUILD_TIME \"${build_time}\"
#define VELTRANE_COMMIT_ID \"${commit_id}\"
")
endfunction()
