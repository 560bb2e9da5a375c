include(CMakePackageConfigHelpers)

# A folder of their own, because host/, graph/ and sim/ are common names.
set(header_dir ${CMAKE_INSTALL_INCLUDEDIR}/mervick)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mervick)

install(TARGETS mervick mervick_sim EXPORT mervickTargets INCLUDES DESTINATION ${header_dir})
install(DIRECTORY include/ idl/ sim/include/ DESTINATION ${header_dir}
        FILES_MATCHING PATTERN *.hpp PATTERN *.idl)
install(EXPORT mervickTargets NAMESPACE mervick:: DESTINATION ${package_dir})

write_basic_package_version_file(${PROJECT_BINARY_DIR}/mervickConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES cmake/mervickConfig.cmake ${PROJECT_BINARY_DIR}/mervickConfigVersion.cmake
        DESTINATION ${package_dir})
