include(CMakePackageConfigHelpers)

# A folder of their own, because host/, graph/ and sim/ are common names.
set(header_dir ${CMAKE_INSTALL_INCLUDEDIR}/mervick)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mervick)

install(TARGETS mervick mervick_sim EXPORT mervickTargets INCLUDES DESTINATION ${header_dir})
install(DIRECTORY include/ idl/ sim/include/ DESTINATION ${header_dir}
        FILES_MATCHING PATTERN *.hpp PATTERN *.idl)
install(EXPORT mervickTargets NAMESPACE mervick:: DESTINATION ${package_dir})

# The example host reads its log configuration from beside itself.
file(RELATIVE_PATH library_dir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(mervick_host PROPERTIES INSTALL_RPATH $ORIGIN/${library_dir})
install(TARGETS mervick_host)
install(FILES examples/mervick_host_log.json DESTINATION ${CMAKE_INSTALL_BINDIR})

write_basic_package_version_file(${PROJECT_BINARY_DIR}/mervickConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES cmake/mervickConfig.cmake ${PROJECT_BINARY_DIR}/mervickConfigVersion.cmake
        DESTINATION ${package_dir})
