# Runs the built sealed-log tool as a process (through EMULATOR, for the Windows build) and
# checks its output bytes, its files, its messages and its exit statuses.
#   cmake -DTOOL=... -DEMULATOR=... -DWORK_DIR=... -DDEVELOPMENT_SECRET_KEY_FILE=...
#         -DBUILD_PUBLIC_KEY=... -DPOSIX_PERMISSIONS=0|1 -P SealedLogToolTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(empty "${WORK_DIR}/empty")
file(WRITE "${empty}" "")
# Wine decodes a program's arguments in the locale's character set, which must be UTF-8 for
# names beyond ASCII to arrive whole.
set(ENV{LC_ALL} C.UTF-8)

# run(<name> [INPUT <file>] ARGS <argument>...): sets <name>_status, <name>_error (standard
# error) and <name>_out (standard output, in hexadecimal); both are also kept in
# WORK_DIR/<name>.out and .err. Files rather than pipes: a wineserver that the run starts
# inherits them, and a pipe would stay open until that server exits.
function(run name)
  cmake_parse_arguments(RUN "" "INPUT" "ARGS" ${ARGN})
  if(NOT RUN_INPUT)
    set(RUN_INPUT "${empty}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${RUN_ARGS}
    INPUT_FILE "${RUN_INPUT}"
    OUTPUT_FILE "${WORK_DIR}/${name}.out"
    ERROR_FILE "${WORK_DIR}/${name}.err"
    RESULT_VARIABLE status)
  file(READ "${WORK_DIR}/${name}.out" out HEX)
  file(READ "${WORK_DIR}/${name}.err" error)
  set(${name}_status "${status}" PARENT_SCOPE)
  set(${name}_error "${error}" PARENT_SCOPE)
  set(${name}_out "${out}" PARENT_SCOPE)
endfunction()

function(expect_status name expected)
  if(NOT "${${name}_status}" STREQUAL "${expected}")
    message(SEND_ERROR "${name}: exit status ${${name}_status}, expected ${expected}; standard error:\n${${name}_error}")
  endif()
endfunction()

function(expect_output name expected_file)
  file(READ "${expected_file}" expected HEX)
  if(NOT "${${name}_out}" STREQUAL "${expected}")
    message(SEND_ERROR "${name}: standard output differs from ${expected_file}: see ${WORK_DIR}/${name}.out")
  endif()
endfunction()

# Exactly one line, "sealed-log: " and the message, which must match pattern.
function(expect_error name pattern)
  if(NOT "${${name}_error}" MATCHES "^sealed-log: [^\n]*\n$" OR NOT "${${name}_error}" MATCHES "${pattern}")
    message(SEND_ERROR "${name}: expected one line of error matching '${pattern}', got:\n${${name}_error}")
  endif()
endfunction()

function(expect_no_error name)
  if(NOT "${${name}_error}" STREQUAL "")
    message(SEND_ERROR "${name}: unexpected standard error:\n${${name}_error}")
  endif()
endfunction()

# --- keygen: a new secret key file, owner-only, and the public key on standard output.
set(secret "${WORK_DIR}/recipient.hex")
run(keygen ARGS keygen --secret-key "${secret}")
expect_status(keygen 0)
expect_no_error(keygen)
file(READ "${WORK_DIR}/keygen.out" public_key)
file(READ "${secret}" secret_text)
if(NOT public_key MATCHES "^[0-9a-f]+\n$" OR NOT secret_text MATCHES "^[0-9a-f]+\n$")
  message(SEND_ERROR "keygen: unexpected key texts '${public_key}', '${secret_text}'")
endif()
string(STRIP "${public_key}" public_key)
string(LENGTH "${public_key}" public_key_length)
string(LENGTH "${secret_text}" secret_text_length)
string(SUBSTRING "${secret_text}" 64 64 public_part)
if(NOT public_key_length EQUAL 64 OR NOT secret_text_length EQUAL 129 OR NOT public_part STREQUAL public_key)
  message(SEND_ERROR "keygen: the secret key file does not hold the secret and the public key printed")
endif()
if(POSIX_PERMISSIONS)
  execute_process(COMMAND stat -c %a "${secret}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "600")
    message(SEND_ERROR "keygen: the secret key file has mode ${mode}, not 600")
  endif()
endif()

run(keygen_again ARGS keygen --secret-key "${secret}")
expect_status(keygen_again 2)
expect_error(keygen_again "already exists")
file(READ "${secret}" secret_text_after)
if(NOT secret_text_after STREQUAL secret_text)
  message(SEND_ERROR "keygen_again: the existing secret key file was changed")
endif()

# --- seal, then open: every byte value, Windows line endings, a line without its ending.
set(text "${WORK_DIR}/text.bin")
set(codes)
foreach(code RANGE 1 255)
  list(APPEND codes ${code})
endforeach()
string(ASCII ${codes} bytes)
file(WRITE "${text}" "${bytes}")
run(seal INPUT "${text}" ARGS seal --public-key "${public_key}")
expect_status(seal 0)
expect_no_error(seal)
file(READ "${WORK_DIR}/seal.out" payload)
string(STRIP "${payload}" payload)
string(LENGTH "${payload}" payload_length)
if(NOT payload MATCHES "^\\[DATA\\][0-9a-f]+$" OR NOT payload_length EQUAL 652)
  message(SEND_ERROR "seal: not a payload of 255 bytes: '${payload}'")
endif()

set(prefix "[Info: 2021-03-04 05:06:07.0891234: Example(122)] ")
set(log "${WORK_DIR}/log.txt")
file(WRITE "${log}" "${prefix}Starting\r\n${prefix}${payload}\r\n[Error: x: y(1)] [DATA SAVE FAILED]\r\n")
file(APPEND "${log}" "${prefix}[DATA]00\n${prefix}${payload}")
set(opened "${WORK_DIR}/log.opened")
file(WRITE "${opened}" "${prefix}Starting\r\n${prefix}${bytes}\r\n[Error: x: y(1)] [DATA SAVE FAILED]\r\n")
file(APPEND "${opened}" "${prefix}[DATA UNREADABLE]\n${prefix}${bytes}")

run(open_file ARGS open --secret-key "${secret}" "${log}")
expect_status(open_file 1)
expect_output(open_file "${opened}")
expect_error(open_file "line 4: malformed")

run(open_stdin INPUT "${log}" ARGS open --secret-key "${secret}")
expect_status(open_stdin 1)
expect_output(open_stdin "${opened}")

# --- names beyond ASCII, and Windows path text on drive Z:, the POSIX root on both builds.
set(named_log "${WORK_DIR}/log ä€𝄞.txt")
file(COPY_FILE "${log}" "${named_log}")
run(open_named ARGS open --secret-key "Z:${secret}" "${named_log}")
expect_status(open_named 1)
expect_output(open_named "${opened}")

set(named_secret "${WORK_DIR}/key ä€𝄞.hex")
run(keygen_named ARGS keygen --secret-key "${named_secret}")
expect_status(keygen_named 0)
expect_no_error(keygen_named)
if(NOT EXISTS "${named_secret}")
  message(SEND_ERROR "keygen_named: no secret key file '${named_secret}'")
endif()

# --- another recipient's key opens nothing.
set(good_log "${WORK_DIR}/good.txt")
file(WRITE "${good_log}" "${prefix}${payload}\r\n")
run(keygen_other ARGS keygen --secret-key "${WORK_DIR}/other.hex")
run(open_other ARGS open --secret-key "${WORK_DIR}/other.hex" "${good_log}")
expect_status(open_other 1)
file(WRITE "${WORK_DIR}/other.expected" "${prefix}[DATA UNREADABLE]\r\n")
expect_output(open_other "${WORK_DIR}/other.expected")
expect_error(open_other "line 1: .*does not open")

# --- lines of megabytes pass whole.
string(REPEAT "x" 3000000 long_text)
set(long_log "${WORK_DIR}/long.txt")
file(WRITE "${long_log}" "${long_text}\n${long_text}${prefix}${payload}\n")
file(WRITE "${WORK_DIR}/long.expected" "${long_text}\n${long_text}${prefix}${bytes}\n")
run(open_long ARGS open --secret-key "${secret}" "${long_log}")
expect_status(open_long 0)
expect_no_error(open_long)
expect_output(open_long "${WORK_DIR}/long.expected")

# --- the build's own key, when it is the development key, opens with the development secret.
file(READ "${DEVELOPMENT_SECRET_KEY_FILE}" development_secret)
string(SUBSTRING "${development_secret}" 64 64 development_public)
if(development_public STREQUAL BUILD_PUBLIC_KEY)
  run(seal_build INPUT "${text}" ARGS seal)
  expect_status(seal_build 0)
  file(WRITE "${WORK_DIR}/build.txt" "${prefix}")
  file(READ "${WORK_DIR}/seal_build.out" build_payload)
  file(APPEND "${WORK_DIR}/build.txt" "${build_payload}")
  file(WRITE "${WORK_DIR}/build.expected" "${prefix}${bytes}\n")
  run(open_build ARGS open --secret-key "${DEVELOPMENT_SECRET_KEY_FILE}" "${WORK_DIR}/build.txt")
  expect_status(open_build 0)
  expect_output(open_build "${WORK_DIR}/build.expected")
endif()

# --- a recipient key of small order: the failure marker and status 1.
string(REPEAT "0" 64 zero_key)
run(seal_zero INPUT "${text}" ARGS seal --public-key "${zero_key}")
expect_status(seal_zero 1)
file(WRITE "${WORK_DIR}/failed.expected" "[DATA SAVE FAILED]\n")
expect_output(seal_zero "${WORK_DIR}/failed.expected")
expect_error(seal_zero "sealing failed")

# --- bad input: one line of error, status 2, never a crash.
file(WRITE "${WORK_DIR}/short.hex" "${public_key}\n")
string(REPLACE "0" "z" nonhex_text "${secret_text}")
string(REPLACE "1" "z" nonhex_text "${nonhex_text}")
file(WRITE "${WORK_DIR}/nonhex.hex" "${nonhex_text}")
file(WRITE "${WORK_DIR}/binary.hex" "${bytes}")
file(WRITE "${WORK_DIR}/long.hex" "${long_text}")
# name|pattern of the message|arguments separated by commas
set(bad_cases
  "missing_key|cannot read the secret key file|open,--secret-key,${WORK_DIR}/missing.hex,${log}"
  "short_key|not a secret key file|open,--secret-key,${WORK_DIR}/short.hex,${log}"
  "nonhex_key|not hexadecimal|open,--secret-key,${WORK_DIR}/nonhex.hex,${log}"
  "binary_key|not a secret key file|open,--secret-key,${WORK_DIR}/binary.hex,${log}"
  "long_key|not a secret key file|open,--secret-key,${WORK_DIR}/long.hex,${log}"
  "folder_key|cannot read the secret key file|open,--secret-key,${WORK_DIR},${log}"
  "missing_log|cannot read the log|open,--secret-key,${secret},${WORK_DIR}/missing.txt"
  "open_without_key|needs --secret-key|open,${log}"
  "open_two_logs|unexpected argument|open,--secret-key,${secret},${log},${log}"
  "open_unknown_option|unknown option --bogus|open,--secret-key,${secret},--bogus"
  "open_public_key|takes no --public-key|open,--secret-key,${secret},--public-key,${public_key}"
  "short_public_key|64 hexadecimal digits|seal,--public-key,1234"
  "nonhex_public_key|64 hexadecimal digits|seal,--public-key,${zero_key}zz"
  "seal_secret_key|takes no --secret-key|seal,--secret-key,${secret}"
  "keygen_without_file|needs --secret-key|keygen"
  "keygen_missing_folder|cannot create|keygen,--secret-key,${WORK_DIR}/missing/k.hex"
  "key_value_missing|needs a value|keygen,--secret-key"
  "unknown_command|unknown command 'frobnicate'|frobnicate"
  "no_command|no command given|")
foreach(case IN LISTS bad_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name pattern)
  string(REPLACE "," ";" arguments "${fields}")
  run(${name} ARGS ${arguments})
  expect_status(${name} 2)
  expect_error(${name} "${pattern}")
endforeach()

run(help ARGS --help)
expect_status(help 0)
file(READ "${WORK_DIR}/help.out" help_text)
if(NOT help_text MATCHES "^usage: sealed-log keygen --secret-key FILE\n")
  message(SEND_ERROR "help: unexpected usage text:\n${help_text}")
endif()
