# What a launcher's project uses of this tree, under the same names whether it adds the
# tree (add_subdirectory) or finds it installed (find_package(NativeUpdater)):
#   veltrane::launcher       the launcher's half of the update (include/veltrane/launcher/*.h)
#   veltrane::wide_main      an entry point wideMain(argc, char16_t** argv) on both builds
#   veltrane::NativeUpdater  the updater, to ship beside the launcher
add_library(veltrane::launcher ALIAS veltrane_launcher)
add_library(veltrane::wide_main ALIAS veltrane_wide_main)
add_executable(veltrane::NativeUpdater ALIAS NativeUpdater)
set_target_properties(veltrane_launcher PROPERTIES EXPORT_NAME launcher)
set_target_properties(veltrane_wide_main PROPERTIES EXPORT_NAME wide_main)

# Taken from a launcher's build, the Windows updater comes as scripts/release ships it:
# built as our own builds are (CMakeLists.txt keeps the launcher's build type from it) and
# stripped; an install strips it with --strip.
if(WIN32 AND NOT PROJECT_IS_TOP_LEVEL)
  target_link_options(NativeUpdater PRIVATE -s)
endif()

if(NOT VELTRANE_INSTALL)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The public headers, all under include/veltrane; nothing else of the tree is a launcher's to include.
install(DIRECTORY include/veltrane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The libraries the two link, static, and the helper targets named in their link
# interfaces; the warnings reach no consumer (only our own sources use them).
install(TARGETS veltrane_launcher veltrane_wide_main veltrane_win32 veltrane_common veltrane_public_headers
                veltrane_warnings
        EXPORT NativeUpdaterTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS NativeUpdater EXPORT NativeUpdaterTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/NativeUpdater)
install(EXPORT NativeUpdaterTargets NAMESPACE veltrane:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NativeUpdaterConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/NativeUpdaterConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NativeUpdaterConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NativeUpdaterConfig.cmake ${PROJECT_BINARY_DIR}/NativeUpdaterConfigVersion.cmake
        DESTINATION ${package_dir})
