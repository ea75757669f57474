# Debian's hardening flags on every binary, as dpkg-buildflags gives them with
# every hardening feature on: fortified C library calls, the stack protector,
# relocations read-only and bound at start (RELRO, BIND_NOW) and
# position-independent programs. The build type keeps its own optimisation and
# debug flags. Build paths are mapped out of what the compiler writes (file
# names of macros such as the crypto library's, debug information), so binaries
# built in two folders are the same bytes.
# The fuzz build has instrumentation of its own and is left as it is.
if(VELT_FUZZ)
  return()
endif()

find_program(VELT_DPKG_BUILDFLAGS dpkg-buildflags)
if(VELT_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VELT_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=|^-fdebug-prefix-map=|^-fmacro-prefix-map=")
    set(velt_${kind} ${flags})
  endforeach()
else()
  # What dpkg-buildflags gives on Debian 12 (amd64).
  set(velt_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
  set(velt_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
  set(velt_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()

# Fortified calls need the optimiser: a debug build goes without them (the
# compiler would warn on every file).
foreach(flag IN LISTS velt_CPPFLAGS)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(${velt_CXXFLAGS})
add_link_options(${velt_LDFLAGS})
# Programs are position-independent executables.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

# The source and build folders become "." and "build" in file names the
# compiler writes; the later option wins where the build folder lies inside
# the sources.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
