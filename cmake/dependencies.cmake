set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# RapidJSON is header-only, and its packaged CMake file defines no target.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h)
if(NOT RAPIDJSON_INCLUDE_DIR)
  message(FATAL_ERROR "RapidJSON's headers were not found")
endif()
include_directories(SYSTEM ${RAPIDJSON_INCLUDE_DIR})

find_package(CycloneDDS 0.10 REQUIRED)
# It runs during the build, so a cross build needs the build machine's.
find_program(IDLC_EXECUTABLE idlc NO_CMAKE_FIND_ROOT_PATH)
if(NOT IDLC_EXECUTABLE)
  message(FATAL_ERROR "Cyclone DDS's idlc was not found")
endif()

# Header-only: the base64 iterators.
find_package(Boost REQUIRED)
