# The consumer's launcher, the same either way it gets the library, with the updater
# copied beside it as a launcher ships it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_executable(consumer-launcher ${CMAKE_CURRENT_LIST_DIR}/ConsumerLauncher.cpp)
target_link_libraries(consumer-launcher PRIVATE veltrane::launcher veltrane::wide_main)
target_compile_definitions(consumer-launcher PRIVATE "UPDATER_FILE_NAME=u\"$<TARGET_FILE_NAME:veltrane::NativeUpdater>\"")
target_compile_options(consumer-launcher PRIVATE -Wall -Wextra -Werror)
if(WIN32)
  # No runtime DLL to ship beside it.
  target_link_options(consumer-launcher PRIVATE -static)
endif()
add_custom_command(TARGET consumer-launcher POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:veltrane::NativeUpdater> $<TARGET_FILE_DIR:consumer-launcher>)

# The README's example launcher, built as the launcher's own project would build it.
add_executable(minimal-launcher ${CMAKE_CURRENT_LIST_DIR}/../../launcher/example/MinimalLauncher.cpp)
target_link_libraries(minimal-launcher PRIVATE veltrane::launcher veltrane::wide_main)
target_compile_options(minimal-launcher PRIVATE -Wall -Wextra -Werror)
