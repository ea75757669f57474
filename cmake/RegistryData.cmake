# cmake -DHOST=<VeltControlHost> -DLIBRARIES=<lib>|<lib>... -DOUT=<file.reg> -P RegistryData.cmake
# Writes the package data of the controls: the test container calls each
# library's DllRegisterServer into an empty scratch hive, and the hive becomes
# the data file, with the libraries' folder replaced by "$ORIGIN/.." (the data
# file lies in "registry" below the libraries' folder).
string(REPLACE "|" ";" libraries "${LIBRARIES}")
get_filename_component(out_dir "${OUT}" DIRECTORY)
set(scratch "${OUT}.hive")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}" "${out_dir}")

set(args "")
set(folder "")
foreach(library IN LISTS libraries)
  # Each library names itself by its real path.
  file(REAL_PATH "${library}" real)
  get_filename_component(library_folder "${real}" DIRECTORY)
  if(folder AND NOT folder STREQUAL library_folder)
    message(FATAL_ERROR "the controls lie in two folders: ${folder} and ${library_folder}")
  endif()
  set(folder "${library_folder}")
  list(APPEND args --register "${real}")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env VELT_REGISTRY_DIR=${scratch}
                        VELT_PACKAGE_REGISTRY_DIR=${scratch}/none QT_QPA_PLATFORM=offscreen
                        "${HOST}" --offscreen ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "registering the controls failed (${status}):\n${output}${errors}")
endif()
file(READ "${scratch}/HKLM.reg" hive)
string(REPLACE "${folder}/" "$ORIGIN/../" hive "${hive}")
# A folder name that the hive holds in other bytes (outside ASCII) would stay.
string(FIND "${hive}" "${folder}" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "the registration names the build folder in a way this script cannot replace "
                      "(use a build folder with an ASCII path): ${folder}")
endif()
file(WRITE "${OUT}" "${hive}")
file(REMOVE_RECURSE "${scratch}")
