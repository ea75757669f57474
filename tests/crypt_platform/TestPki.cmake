# The test PKI, made once per build tree by scripts/make_test_pki.sh and remade
# when the script changes. A suite that uses it:
#   include(${CMAKE_SOURCE_DIR}/tests/crypt_platform/TestPki.cmake)
#   velt_use_test_pki(<test target>)
# and reads the files from the folder named by the macro VELT_TEST_PKI_DIR.
include_guard(GLOBAL)
# (The guard makes this run in the first including folder only: the function
# below must not rely on variables set here.)

set(VELT_TEST_PKI_DIR ${CMAKE_BINARY_DIR}/testpki)
add_custom_command(
  OUTPUT ${VELT_TEST_PKI_DIR}/stamp
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make_test_pki.sh ${VELT_TEST_PKI_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_test_pki.sh
  COMMENT "Making the test PKI in ${VELT_TEST_PKI_DIR}"
  VERBATIM)
add_custom_target(velt_test_pki DEPENDS ${VELT_TEST_PKI_DIR}/stamp)

function(velt_use_test_pki target)
  add_dependencies(${target} velt_test_pki)
  target_compile_definitions(${target} PRIVATE VELT_TEST_PKI_DIR="${CMAKE_BINARY_DIR}/testpki")
endfunction()
