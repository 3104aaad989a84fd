# Small helpers every area's CMakeLists uses, so test and bench targets look alike.

# tegul_add_test(NAME <area>_tests SOURCES ... LIBS ... [DISPLAY] [KEYRING])
# One GoogleTest program per area, registered with CTest under its own name.
# Tests run with Qt's offscreen platform unless they ask for a real display
# (DISPLAY), which scripts/test provides with Xvfb. Programs that use the
# program's own entries in the test run's keyring (KEYRING) run one at a time:
# a program starting up moves and reads the same session entry a test writes.
function(tegul_add_test)
  cmake_parse_arguments(T "DISPLAY;KEYRING" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT TEGUL_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "TEGUL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${T_ENV})
  if(NOT T_DISPLAY)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_KEYRING)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK keyring)
  endif()
endfunction()

# tegul_add_bench(NAME <area>_bench SOURCES ... LIBS ...)
# Benchmarks print their figures; they are built with the rest but never run as tests.
function(tegul_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TEGUL_BUILD_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# tegul_add_fuzz(NAME <what>_fuzz SOURCES ... LIBS ...)
# A libFuzzer target, built only with TEGUL_FUZZ. Its seeds are the files of
# fuzz/seeds/<what> beside it and its dictionary fuzz/<what>.dict, when there.
function(tegul_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TEGUL_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${F_NAME})
  string(REGEX REPLACE "_fuzz$" "" what "${F_NAME}")
  set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/seeds/${what}")
  set(dict "${CMAKE_CURRENT_SOURCE_DIR}/${what}.dict")
  if(NOT EXISTS "${dict}")
    set(dict "")
  endif()
  set_property(GLOBAL APPEND PROPERTY TEGUL_FUZZ_TARGETS "${F_NAME}|$<TARGET_FILE:${F_NAME}>|${seeds}|${dict}")
endfunction()
