# tavrix_add_test(name SOURCES ... LIBS ...)
# One GoogleTest executable per area; every test case becomes its own CTest
# entry. GUI tests run on the offscreen platform so CI needs no display.
function(tavrix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tavrix_testmain)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime;TAVRIX_CFG=${CMAKE_BINARY_DIR}/nonexistent/Tavrix.Cfg;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
endfunction()
