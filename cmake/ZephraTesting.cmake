include(GoogleTest)

# The executables of the tests labelled tsan, which the ThreadSanitizer build makes and runs
# (scripts/test.sh builds only these there).
set_property(GLOBAL PROPERTY ZEPHRA_TSAN_TARGETS "")

# zephra_unit_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TSAN])
# A GoogleTest executable whose tests carry the label "unit"; the sanitizer build runs these.
# TSAN: the code under test runs threads of its own; the label is then "unit-tsan" (one label:
# gtest_discover_tests passes no lists), which "ctest -L unit" and "ctest -L tsan" both select.
function(zephra_unit_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(labels unit)
  if(ARG_TSAN)
    set(labels ${labels}-tsan)
    set_property(GLOBAL APPEND PROPERTY ZEPHRA_TSAN_TARGETS ${name})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
endfunction()

# zephra_integration_test(NAME SOURCES ... LIBS ... [ENV K=V ...] [TSAN] [PIPEWIRE] [SERIAL])
# A GoogleTest executable that starts real parts (daemons, our programs); label "integration".
# PIPEWIRE: its tests record through the private sound server of tests/fixtures/pulse and run a
# second time on PipeWire (ZEPHRA_TEST_SOUND_SERVER=pipewire), each name with the suffix
# "_pipewire" and the one label "integration-pipewire" ("ctest -L integration" and
# "ctest -L pipewire" both select them; the ThreadSanitizer run, "-L tsan", does not).
# SERIAL: the tests measure sound in real time against a sound server and run alone (RUN_SERIAL),
# not beside a full machine's worth of other tests.
function(zephra_integration_test name)
  cmake_parse_arguments(ARG "TSAN;PIPEWIRE;SERIAL" "" "SOURCES;LIBS;ENV" ${ARGN})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(labels integration)
  if(ARG_TSAN)
    set(labels ${labels}-tsan)
    set_property(GLOBAL APPEND PROPERTY ZEPHRA_TSAN_TARGETS ${name})
  endif()
  # RUN_SERIAL before ENVIRONMENT: an empty ENVIRONMENT value is dropped from the list.
  gtest_discover_tests(${name} PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial}
                       ENVIRONMENT "${ARG_ENV}" DISCOVERY_TIMEOUT 60)
  if(ARG_PIPEWIRE)
    gtest_discover_tests(${name} TEST_SUFFIX _pipewire
                         PROPERTIES LABELS integration-pipewire RUN_SERIAL ${serial}
                         ENVIRONMENT "${ARG_ENV};ZEPHRA_TEST_SOUND_SERVER=pipewire"
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# zephra_fuzz_test(NAME SOURCES ... LIBS ... [SECONDS n])
# A libFuzzer target, built only with clang, run for a bounded time; label "fuzz".
function(zephra_fuzz_test name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEPHRA_HAVE_LIBFUZZER)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048
           -print_final_stats=1)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${ARG_SECONDS}0)
endfunction()

# Subfolders of a tests/ or tools/ folder, each added when it has a CMakeLists.txt.
function(zephra_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
