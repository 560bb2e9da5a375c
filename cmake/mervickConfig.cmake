# find_package(mervick) gives mervick::mervick, and mervick::sim for a host without a robot.
include(CMakeFindDependencyMacro)
find_dependency(Threads)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h)
if(NOT RAPIDJSON_INCLUDE_DIR)
  set(mervick_FOUND FALSE)
  set(mervick_NOT_FOUND_MESSAGE "mervick's headers need those of RapidJSON")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/mervickTargets.cmake)
set_property(TARGET mervick::mervick mervick::sim APPEND
             PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${RAPIDJSON_INCLUDE_DIR})
