# velt_add_test(<name> SOURCES <files...> LIBS <libraries...>)
# Builds one GoogleTest executable and registers its tests with CTest.
function(velt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  velt_source_root(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELT_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;VELT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
