set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# RapidJSON is header-only, and its packaged CMake file defines no target.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
include_directories(SYSTEM ${RAPIDJSON_INCLUDE_DIR})

find_package(CycloneDDS 0.10 REQUIRED)
# It runs during the build, so a cross build needs the build machine's.
find_program(IDLC_EXECUTABLE idlc REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# Header-only: the base64 iterators.
find_package(Boost REQUIRED)
