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
