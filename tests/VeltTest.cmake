# velt_add_test(<name> SOURCES <files...> LIBS <libraries...>)
# Builds one GoogleTest executable and registers its tests with CTest.
# Temporary folders of the tests (tests/TempFolder.h) go below VELT_TEST_TMP, a
# folder of the build tree made here; the path is both compiled in and set in
# the tests' environment.
set(VELT_TEST_TMP ${CMAKE_BINARY_DIR}/testtmp)
file(MAKE_DIRECTORY ${VELT_TEST_TMP})

function(velt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  velt_source_root(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VELT_TEST_TMP="${VELT_TEST_TMP}"
                                             VELT_TEST_DATA_DEFAULT="${CMAKE_SOURCE_DIR}/tests/data")
  # gtest_discover_tests hands its PROPERTIES on as one flat list, so an
  # ENVIRONMENT of several variables would reach the tests cut to the first one.
  # The variables are set instead by a file CTest reads after the listed tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  set(env "VELT_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" "VELT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "VELT_TEST_TMP=${VELT_TEST_TMP}")
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
       "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
