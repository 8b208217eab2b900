# tavrix_add_test(name SOURCES ... LIBS ...)
# One GoogleTest executable per area, run as one CTest entry: a process per
# test case would cost several times the CPU of one run of the program, and
# --output-on-failure still names every failing case. GUI tests run on the
# offscreen platform so CI needs no display; the rest of the tests'
# environment (a private runtime folder, a record store that does not
# exist, the C locale) is set by the test main.
function(tavrix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES TAVRIX_TEST ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tavrix_testmain)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
