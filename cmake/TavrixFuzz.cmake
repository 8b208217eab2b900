# tavrix_add_fuzz_target(name SOURCES ... LIBS ...)
# A fuzz target is one LLVMFuzzerTestOneInput over a reader of outside data
# (fuzz/). The normal build links it with a plain driver and runs its
# checked-in seeds (fuzz/seeds/<name>) as a test. With TAVRIX_LIBFUZZER=ON
# (Clang only) the whole build is instrumented with address and
# undefined-behaviour checks and each target is a libFuzzer program; its
# test then runs the same seeds through libFuzzer.
option(TAVRIX_LIBFUZZER "Build the fuzz targets as libFuzzer programs, everything with ASan and UBSan (Clang)" OFF)
if(TAVRIX_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVRIX_LIBFUZZER needs Clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(tavrix_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} tavrix_fuzzsupport)
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  if(TAVRIX_LIBFUZZER)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} -runs=0 ${seeds})
    set_tests_properties(fuzz_${name} PROPERTIES ENVIRONMENT
                         "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
  else()
    target_link_libraries(fuzz_${name} PRIVATE tavrix_fuzzdriver)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} ${seeds})
  endif()
endfunction()
