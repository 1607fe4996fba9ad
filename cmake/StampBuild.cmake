# Run at build time: writes the build's number, time and commit into a header, rewriting it
# only when they change. The time honours SOURCE_DATE_EPOCH for reproducible builds.
string(TIMESTAMP build_time "%Y-%m-%dT%H:%M:%SZ" UTC)

set(commit_id "0000000000000000000000000000000000000000")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE toplevel RESULT_VARIABLE toplevel_result
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(toplevel_result EQUAL 0)
    file(REAL_PATH "${toplevel}" toplevel_real)
  endif()
  # Only the project's own checkout counts, not a repository that merely contains it.
  if(toplevel_result EQUAL 0 AND toplevel_real STREQUAL source_real)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse HEAD
                    OUTPUT_VARIABLE head RESULT_VARIABLE head_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_result EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
      string(LENGTH "${head}" head_length)
      if(head_length EQUAL 40)
        set(commit_id "${head}")
      endif()
    endif()
  endif()
endif()

file(WRITE ${OUTPUT}.new
  "// Generated at build time; do not edit.\n"
  "#pragma once\n"
  "#define VELTRANE_BUILD_NUMBER \"${BUILD_NUMBER}\"\n"
  "#define VELTRANE_BUILD_TIME \"${build_time}\"\n"
  "#define VELTRANE_COMMIT_ID \"${commit_id}\"\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
