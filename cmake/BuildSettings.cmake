# Values the build fixes for the program: addresses, build number, sealing key.
set(VELTRANE_BUILD_NUMBER "0" CACHE STRING "Decimal build number stamped into the program")
set(VELTRANE_REINSTALL_URL "https://get.veltrane.example/brickfalllauncher"
    CACHE STRING "Page that offers the launcher for a fresh install")
set(VELTRANE_LAUNCHER_MANIFEST_URL
    "https://manifests.veltrane.example/v1/products/launcher/0000000000000000000000000000000000000000/windows-x86.json"
    CACHE STRING "Manifest of the launcher downloads for this platform")

if(NOT VELTRANE_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VELTRANE_BUILD_NUMBER must be decimal digits, not '${VELTRANE_BUILD_NUMBER}'")
endif()
if(NOT VELTRANE_REINSTALL_URL MATCHES "^https://[^/]+/brickfalllauncher$")
  message(FATAL_ERROR "VELTRANE_REINSTALL_URL must be https://<host>/brickfalllauncher")
endif()
if(NOT VELTRANE_LAUNCHER_MANIFEST_URL MATCHES "^https://[^/]+/v1/products/launcher/[0-9a-f]+/windows-x86\\.json$")
  message(FATAL_ERROR "VELTRANE_LAUNCHER_MANIFEST_URL must be https://<host>/v1/products/launcher/<40 hex digits>/windows-x86.json")
endif()
string(REGEX MATCH "/launcher/([0-9a-f]+)/" _ "${VELTRANE_LAUNCHER_MANIFEST_URL}")
string(LENGTH "${CMAKE_MATCH_1}" _manifest_id_length)
if(NOT _manifest_id_length EQUAL 40)
  message(FATAL_ERROR "the launcher manifest identifier must be 40 lowercase hexadecimal digits")
endif()

# Sealed log data: the recipient's public key and the context word its reader uses too. The
# default key is a development key whose secret is kept with the tests; a release build
# must name the real recipient.
set(VELTRANE_DEVELOPMENT_PUBLIC_KEY "22efc0c7012420d6c8a34508ee1c47f3897664c27ac5e87b7129468c6ba5b628")
set(VELTRANE_RECIPIENT_PUBLIC_KEY "${VELTRANE_DEVELOPMENT_PUBLIC_KEY}"
    CACHE STRING "Key-exchange public key of the recipient of sealed log data: 64 hexadecimal digits")
set(VELTRANE_SEAL_CONTEXT "vtlogdat"
    CACHE STRING "Context of sealed log data, the same as its reader's: 8 printable ASCII characters")

string(LENGTH "${VELTRANE_RECIPIENT_PUBLIC_KEY}" _recipient_key_length)
if(NOT VELTRANE_RECIPIENT_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$" OR NOT _recipient_key_length EQUAL 64)
  message(FATAL_ERROR "VELTRANE_RECIPIENT_PUBLIC_KEY must be exactly 64 hexadecimal digits, not '${VELTRANE_RECIPIENT_PUBLIC_KEY}'")
endif()
# Upper case is accepted and written into the program in lower case.
string(TOLOWER "${VELTRANE_RECIPIENT_PUBLIC_KEY}" VELTRANE_RECIPIENT_PUBLIC_KEY_LOWERCASE)
if(VELTRANE_RECIPIENT_PUBLIC_KEY_LOWERCASE STREQUAL VELTRANE_DEVELOPMENT_PUBLIC_KEY
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  message(WARNING "This ${CMAKE_BUILD_TYPE} build seals log data for the development key, whose secret is "
                  "in the repository: set VELTRANE_RECIPIENT_PUBLIC_KEY to the real recipient's key")
endif()

string(LENGTH "${VELTRANE_SEAL_CONTEXT}" _seal_context_length)
if(NOT VELTRANE_SEAL_CONTEXT MATCHES "^[ -~]+$" OR NOT _seal_context_length EQUAL 8)
  message(FATAL_ERROR "VELTRANE_SEAL_CONTEXT must be exactly 8 printable ASCII characters, not '${VELTRANE_SEAL_CONTEXT}'")
endif()
# As the body of a C++ string literal.
string(REPLACE "\\" "\\\\" VELTRANE_SEAL_CONTEXT_LITERAL "${VELTRANE_SEAL_CONTEXT}")
string(REPLACE "\"" "\\\"" VELTRANE_SEAL_CONTEXT_LITERAL "${VELTRANE_SEAL_CONTEXT_LITERAL}")
string(REPLACE "?" "\\?" VELTRANE_SEAL_CONTEXT_LITERAL "${VELTRANE_SEAL_CONTEXT_LITERAL}")
