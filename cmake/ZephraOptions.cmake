# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wundef -Wshadow)
if(ZEPHRA_WERROR)
  add_compile_options(-Werror)
endif()

if(ZEPHRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZEPHRA_TSAN)
  if(ZEPHRA_SANITIZE)
    message(FATAL_ERROR "ZEPHRA_TSAN and ZEPHRA_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# libFuzzer targets need clang.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ZEPHRA_HAVE_LIBFUZZER ON)
else()
  set(ZEPHRA_HAVE_LIBFUZZER OFF)
endif()
