# What a launcher's project uses of this tree, under the same names whether it adds the
# tree (add_subdirectory) or finds it installed (find_package(NativeUpdater)):
#   veltrane::launcher       the launcher's half of the update (launcher/*.h)
#   veltrane::wide_main      an entry point wideMain(argc, char16_t** argv) on both builds
#   veltrane::NativeUpdater  the updater, to ship beside the launcher
add_library(veltrane::launcher ALIAS veltrane_launcher)
add_library(veltrane::wide_main ALIAS veltrane_wide_main)
add_executable(veltrane::NativeUpdater ALIAS NativeUpdater)
set_target_properties(veltrane_launcher PROPERTIES EXPORT_NAME launcher)
set_target_properties(veltrane_wide_main PROPERTIES EXPORT_NAME wide_main)
# The public headers use C++17 (std::optional, std::filesystem).
target_compile_features(veltrane_launcher PUBLIC cxx_std_17)

if(NOT VELTRANE_INSTALL)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers the launcher's include: its own and the few of common/ and win32/ they name.
install(FILES launcher/CurrentExecutable.h launcher/LastUpdate.h launcher/LauncherInstance.h launcher/SkipUpdate.h
              launcher/UpdateLog.h launcher/UpdaterStart.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/launcher)
install(FILES common/ProcessStart.h common/UpdateOutcome.h common/UpdateResult.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/common)
install(FILES win32/WideMain.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/win32)

# The libraries the two link, static, and the helper targets named in their link
# interfaces; the warnings and utfcpp reach no consumer (only our own sources use them).
install(TARGETS veltrane_launcher veltrane_wide_main veltrane_win32 veltrane_common veltrane_include_root
                veltrane_warnings utfcpp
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
