# Installation and the Debian package.
# Programs go to <prefix>/bin, the project's own shared libraries (platform
# layers, controls, window utility libraries, the applet) to
# <prefix>/lib/veltzq; both find those libraries through a RUNPATH relative to
# themselves, so an installed tree works wherever it is unpacked.
include(GNUInstallDirs)

# Installing (and cpack) takes the tree as built: it builds nothing itself, so
# a package made during a test run never relinks what other tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(VELT_PACKAGE veltzq)
set(VELT_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${VELT_PACKAGE})

set(velt_installed_programs
    VeltZQSignCheck VeltZQSignCheckWizard VeltZQSettings VeltZQAppletHost VeltControlHost)
set(velt_installed_libraries
    platform_base platform_text platform_win platform_gdi platform_ui platform_wnd
    tavra TavraTabs kvelwnd KvelWnd kvelctl kvelmenu kvelcnxtmenu VeltZQSettingsCPL)

# Relative paths between bin and the private library folder.
file(RELATIVE_PATH velt_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${VELT_PRIVATE_LIBDIR})
file(RELATIVE_PATH velt_lib_to_bin /${VELT_PRIVATE_LIBDIR} /${CMAKE_INSTALL_BINDIR})

foreach(program IN LISTS velt_installed_programs)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${velt_bin_to_lib}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
foreach(library IN LISTS velt_installed_libraries)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${VELT_PRIVATE_LIBDIR} NAMELINK_SKIP)
  endif()
endforeach()

# The applet starts EXE/VeltZQSettings below the install folder named in the
# registry: that folder is the private library folder, whose EXE entry leads to
# the installed programs.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/${VELT_PRIVATE_LIBDIR}\")
  file(CREATE_LINK \"${velt_lib_to_bin}\" \"\${root}/${VELT_PRIVATE_LIBDIR}/EXE\" SYMBOLIC)
")

# The registry file of the machine hive: the install folder the applet reads.
# Under the prefix /usr it is /etc/velt/HKLM.reg, where the registry layer
# looks by default; under any other prefix it goes to <prefix>/etc/velt.
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(etc \"\$ENV{DESTDIR}/etc/velt\")
  else()
    set(etc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/etc/velt\")
  endif()
  file(MAKE_DIRECTORY \"\${etc}\")
  file(WRITE \"\${etc}/HKLM.reg\"
       \"[Software\\\\Lomax]\\npath=\${CMAKE_INSTALL_PREFIX}/${VELT_PRIVATE_LIBDIR}\\n\")
")

# The desktop entry of the settings applet, its icon and the documentation.
install(CODE "
  set(apps \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(READ \"${CMAKE_SOURCE_DIR}/settings_cpl/VeltZQSettings.desktop\" entry)
  string(REGEX REPLACE \"\\nExec=[^\\n]*\" \"\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/VeltZQAppletHost\" entry \"\${entry}\")
  file(MAKE_DIRECTORY \"\${apps}\")
  file(WRITE \"\${apps}/VeltZQSettings.desktop\" \"\${entry}\")
")
install(FILES ${CMAKE_SOURCE_DIR}/settings_cpl/VeltZQSettings.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
set(velt_docdir ${CMAKE_INSTALL_DATADIR}/doc/${VELT_PACKAGE})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${velt_docdir})
# Debian keeps the change log compressed to the byte: gzip -n, best compression.
set(velt_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${velt_changelog_gz}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${velt_changelog_gz}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(velt_changelog ALL DEPENDS ${velt_changelog_gz})
install(FILES ${velt_changelog_gz} DESTINATION ${velt_docdir})

# cpack -G DEB: a package that installs under /usr.
set(CPACK_PACKAGE_NAME ${VELT_PACKAGE})
set(CPACK_PACKAGE_VENDOR "${VELT_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${VELT_PRODUCT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "signature checker for electronic tax documents")
set(CPACK_PACKAGE_DESCRIPTION "Checks signed electronic tax documents: GOST R 34.10 detached
signatures, certificate chains and revocation lists, with an operator's wizard,
a console checker, a settings program and controls for host applications.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velt developers <dev@velt.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees the libraries linked at build time; these are loaded at
# run time: the GOST engine by OpenSSL, Qt's platform plugins, the fonts the
# drawing layer maps to, the desktop's "open" and the print queue's "lp".
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libengine-gost-openssl, qt6-qpa-plugins, fonts-liberation, xdg-utils, cups-client")
# The registry file is the administrator's to edit: dpkg keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
