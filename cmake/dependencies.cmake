set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# RapidJSON is header-only, and its packaged CMake file defines no target.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
include_directories(SYSTEM ${RAPIDJSON_INCLUDE_DIR})
