# Installs headers, libraries, programs and the CMake package that consumers find with
# find_package(Kardovia): Kardovia::Core (no Qt) and, when built, Kardovia::Widgets.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KARDOVIA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kardovia)

foreach(layer store platform control export host ui)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${layer})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardovia/${layer}
            FILES_MATCHING PATTERN "*.h" PATTERN "script" EXCLUDE)
  endif()
endforeach()

set_target_properties(kardovia_core PROPERTIES EXPORT_NAME Core)
install(TARGETS kardovia_core EXPORT KardoviaCoreTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT KardoviaCoreTargets NAMESPACE Kardovia:: DESTINATION ${KARDOVIA_CMAKE_DIR})

if(TARGET kardovia_widgets)
  set_target_properties(kardovia_widgets PROPERTIES EXPORT_NAME Widgets)
  install(TARGETS kardovia_widgets EXPORT KardoviaWidgetsTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT KardoviaWidgetsTargets NAMESPACE Kardovia:: DESTINATION ${KARDOVIA_CMAKE_DIR})
endif()

foreach(program kardovia-script kardovia-demo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KardoviaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake INSTALL_DESTINATION ${KARDOVIA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake ${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake
        DESTINATION ${KARDOVIA_CMAKE_DIR})
