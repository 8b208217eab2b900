# tavrix_add_test(name SOURCES ... LIBS ...)
# One GoogleTest executable per area; every test case becomes its own CTest
# entry. GUI tests run on the offscreen platform so CI needs no display.
function(tavrix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tavrix_testmain)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # The rest of the tests' environment (their runtime folder, a record
    # store that does not exist, the C locale) is set by the test main: a
    # list of settings does not survive the discovery script as one value.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
