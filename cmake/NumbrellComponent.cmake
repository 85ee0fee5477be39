# Every component is a static library of the sources below its src/ folder, a test
# program of everything in its tests/ folder, optional benchmarks in bench/ and the
# fuzz targets in fuzz/.
# Sources are globbed so that adding a file needs no edit here.

# How long a test may run before ctest takes it for hung: a few times what the slowest
# needs on two busy cores (a table row that runs ImageMagick a dozen times, a run's wait
# of forty seconds for servers that never start), so that a hang fails in minutes.
set(NUMBRELL_TEST_TIMEOUT 180)

function(numbrell_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A test program is built for a quick build, not quick code: what it tests is compiled
# with the build's optimisation in the libraries, while its own files, mostly GoogleTest's
# macros expanded, build in about half the time unoptimised, and GoogleTest's headers,
# which cost each file seconds, are read once for the whole program.
function(numbrell_test_program target)
  target_compile_options(${target} PRIVATE -O0)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

function(numbrell_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests OR NUMBRELL_FUZZ OR NOT NUMBRELL_UNIT_TESTS)
    return()
  endif()
  add_executable(${name}_tests ${tests})
  numbrell_test_program(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    NUMBRELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    NUMBRELL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${NUMBRELL_TEST_TIMEOUT})
endfunction()

# Benchmarks are built by the target `bench` (`make bench`) only: no test runs them.
function(numbrell_benchmarks name)
  if(NOT NUMBRELL_BENCHMARKS)
    return()
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  foreach(bench ${benches})
    get_filename_component(stem ${bench} NAME_WE)
    add_executable(${name}_bench_${stem} EXCLUDE_FROM_ALL ${bench})
    target_link_libraries(${name}_bench_${stem} PRIVATE ${name} test_support benchmark::benchmark_main)
    add_dependencies(bench ${name}_bench_${stem})
  endforeach()
endfunction()

# A fuzzing build makes one libFuzzer program per file in fuzz/; every other build
# replays that file's saved inputs in tests/fuzz-regressions/<stem> as a test.
function(numbrell_fuzzers name)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(fuzzer ${fuzzers})
    get_filename_component(stem ${fuzzer} NAME_WE)
    if(NUMBRELL_FUZZ)
      add_executable(fuzz_${stem} ${fuzzer})
      target_link_libraries(fuzz_${stem} PRIVATE ${name})
      target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    elseif(NUMBRELL_UNIT_TESTS)
      set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz-regressions/${stem})
      if(NOT EXISTS ${inputs})
        continue()
      endif()
      add_executable(replay_${stem} ${fuzzer})
      target_link_libraries(replay_${stem} PRIVATE ${name} fuzz_replay_main)
      add_test(NAME ${name}.fuzz_regressions.${stem} COMMAND replay_${stem} ${inputs})
      set_tests_properties(${name}.fuzz_regressions.${stem} PROPERTIES TIMEOUT ${NUMBRELL_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

# A program that runs other programs of the build: each is built before it, and its path
# reaches the code as <NAME>_PROGRAM, NAME being the target's name in capitals without
# "_program" (PAGEMILL_PROGRAM for pagemill_program, FAKEMILL_PROGRAM for fakemill).
function(numbrell_runs_programs target)
  foreach(program IN LISTS ARGN)
    string(REGEX REPLACE "_program$" "" stem ${program})
    string(TOUPPER ${stem} stem)
    add_dependencies(${target} ${program})
    target_compile_definitions(${target} PRIVATE ${stem}_PROGRAM="$<TARGET_FILE:${program}>")
  endforeach()
endfunction()

# The real-world corpus run through the real server, one test program of a component's; it
# takes a while, so it is labelled slow. It finds the corpus when it runs, and skips in one
# line where there is none (test_support/corpus.h).
function(numbrell_corpus_tests target source library timeout)
  add_executable(${target} ${source})
  numbrell_test_program(${target})
  target_link_libraries(${target} PRIVATE ${library} test_support GTest::gtest_main)
  numbrell_runs_programs(${target} pagemill_program)
  target_compile_definitions(${target} PRIVATE NUMBRELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS slow)
endfunction()

function(numbrell_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  numbrell_library(${name} DEPS ${ARG_DEPS})
  numbrell_tests(${name} DEPS ${ARG_TEST_DEPS})
  numbrell_benchmarks(${name})
  numbrell_fuzzers(${name})
endfunction()
