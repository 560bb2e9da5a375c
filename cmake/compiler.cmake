set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(MERVICK_WERROR "Treat warnings as errors" OFF)
set(MERVICK_SANITIZE "" CACHE STRING "Sanitizers to build with, as -fsanitize= takes them")

add_compile_options(-Wall -Wextra)
if(MERVICK_WERROR)
  add_compile_options(-Werror)
endif()

if(MERVICK_SANITIZE)
  add_compile_options(-fsanitize=${MERVICK_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MERVICK_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer_ignorelist.txt)
  endif()
endif()

if(MERVICK_SANITIZE MATCHES "thread")
  # The sanitizer looks for its defaults in the program itself, not in the libraries that it loads.
  set(is_program $<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>)
  add_library(mervick_tsan_defaults INTERFACE)
  target_sources(mervick_tsan_defaults
    INTERFACE $<${is_program}:${CMAKE_CURRENT_LIST_DIR}/tsan_defaults.cpp>)
  link_libraries($<BUILD_INTERFACE:mervick_tsan_defaults>)
endif()
