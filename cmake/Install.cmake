# Installation and the Debian packages.
# Programs go to <prefix>/bin, the project's own shared libraries (platform
# layers, controls, window utility libraries, the applet) to the private
# library folder <prefix>/lib/<multiarch>/veltzq, outside the loader's search
# path; both find those libraries through a RUNPATH relative to themselves, so
# an installed tree works wherever it is unpacked.
#
# The packages (cpack -G DEB, made by scripts/package.sh):
#   veltzq-console      the console checker with its engine (no windows)
#   veltzq-desktop      the wizard, the settings program, the applet and its host
#   veltzq-controls     the controls, the window utility libraries, the test container
#   veltzq-libs         the layers every program uses (no Qt)
#   veltzq-window-libs  the window layers of the desktop programs and the controls (Qt)
#   veltzq              transitional: what the single package of 1.0.0.0 held
include(GNUInstallDirs)

# Installing (and cpack) takes the tree as built: it builds nothing itself, so
# a package made during a test run never relinks what other tests run. The
# target velt_installed builds exactly what is installed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(VELT_PACKAGE veltzq)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VELT_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/${VELT_PACKAGE})
else()
  set(VELT_PRIVATE_LIBDIR lib/${VELT_PACKAGE})
endif()
# The install folder the applet's registry entry names, as the single package
# named it: its EXE entry leads to the installed programs.
set(VELT_INSTALL_FOLDER lib/${VELT_PACKAGE})

# What goes into which package (CPack components).
set(velt_programs_Console VeltZQSignCheck)
set(velt_programs_Desktop VeltZQSignCheckWizard VeltZQSettings VeltZQAppletHost)
set(velt_programs_Controls VeltControlHost)
set(velt_libraries_Libs platform_base platform_text platform_win)
set(velt_libraries_WindowLibs platform_gdi platform_ui platform_wnd)
set(velt_libraries_Desktop VeltZQSettingsCPL)
set(velt_libraries_Controls tavra TavraTabs kvelwnd KvelWnd kvelctl kvelmenu kvelcnxtmenu)
set(velt_components Libs WindowLibs Console Desktop Controls Transitional)
set(velt_package_Libs ${VELT_PACKAGE}-libs)
set(velt_package_WindowLibs ${VELT_PACKAGE}-window-libs)
set(velt_package_Console ${VELT_PACKAGE}-console)
set(velt_package_Desktop ${VELT_PACKAGE}-desktop)
set(velt_package_Controls ${VELT_PACKAGE}-controls)
set(velt_package_Transitional ${VELT_PACKAGE})

add_custom_target(velt_installed)

# Relative paths between bin and the private library folder.
file(RELATIVE_PATH velt_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${VELT_PRIVATE_LIBDIR})
file(RELATIVE_PATH velt_folder_to_bin /${VELT_INSTALL_FOLDER} /${CMAKE_INSTALL_BINDIR})

foreach(component IN LISTS velt_components)
  set(binaries "")
  foreach(program IN LISTS velt_programs_${component})
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${velt_bin_to_lib}")
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
      add_dependencies(velt_installed ${program})
      list(APPEND binaries ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>)
    endif()
  endforeach()
  foreach(library IN LISTS velt_libraries_${component})
    if(TARGET ${library})
      set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${library} LIBRARY DESTINATION ${VELT_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT ${component})
      add_dependencies(velt_installed ${library})
      list(APPEND binaries ${VELT_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:${library}>)
    endif()
  endforeach()
  # A stripped install (cpack) also drops the compiler's notes, as Debian's
  # own packaging does: the .comment and .note sections.
  if(binaries)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${binaries})
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" RESULT_VARIABLE status)
          if(NOT status EQUAL 0)
            message(FATAL_ERROR \"objcopy failed on \${file}\")
          endif()
        endforeach()
      endif()
    " COMPONENT ${component})
  endif()
endforeach()

# The applet starts EXE/VeltZQSettings below the install folder named in the
# registry: that folder's EXE entry leads to the installed programs.
install(CODE "
  set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELT_INSTALL_FOLDER}\")
  file(MAKE_DIRECTORY \"\${folder}\")
  file(CREATE_LINK \"${velt_folder_to_bin}\" \"\${folder}/EXE\" SYMBOLIC)
" COMPONENT Desktop)

# The registry file of the machine hive, with the install folder the applet
# reads: the administrator's to change (a configuration file of the desktop
# package). Under the prefix /usr it is /etc/velt/HKLM.reg, where the registry
# layer looks by default; under any other prefix it goes to <prefix>/etc/velt.
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(etc \"\$ENV{DESTDIR}/etc/velt\")
  else()
    set(etc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/etc/velt\")
  endif()
  file(MAKE_DIRECTORY \"\${etc}\")
  file(WRITE \"\${etc}/HKLM.reg\"
       \"[Software\\\\Lomax]\\npath=\${CMAKE_INSTALL_PREFIX}/${VELT_INSTALL_FOLDER}\\n\")
" COMPONENT Desktop)
# The transitional package keeps the folder of the registry file: package
# managers unpack it over the single package before the desktop package,
# which then takes the configuration file over. Without the folder dpkg would
# try to remove it while the file is still there, and warn.
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/etc/velt\")
  else()
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/etc/velt\")
  endif()
" COMPONENT Transitional)

# The controls' registration as package data: the keys each control library's
# own registration writes, recorded at build time in a scratch hive by the
# test container, with the libraries named relative to the data file. The
# registry layer reads it beside the machine hive, so every ProgID works right
# after install and nothing of it stays after removal.
# (Not in the fuzz build, whose instrumented container is for the fuzzers.)
if(TARGET VeltControlHost AND NOT VELT_FUZZ)
  set(velt_registered_controls tavra TavraTabs kvelwnd KvelWnd)
  set(velt_registry_data ${CMAKE_BINARY_DIR}/packaging/registry/${velt_package_Controls}.reg)
  set(velt_registry_libraries "")
  foreach(control IN LISTS velt_registered_controls)
    list(APPEND velt_registry_libraries $<TARGET_FILE:${control}>)
  endforeach()
  string(REPLACE ";" "|" velt_registry_libraries "${velt_registry_libraries}")
  add_custom_command(OUTPUT ${velt_registry_data}
                     COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:VeltControlHost>
                             "-DLIBRARIES=${velt_registry_libraries}" -DOUT=${velt_registry_data}
                             -P ${CMAKE_SOURCE_DIR}/cmake/RegistryData.cmake
                     DEPENDS VeltControlHost ${velt_registered_controls} ${CMAKE_SOURCE_DIR}/cmake/RegistryData.cmake
                     VERBATIM)
  add_custom_target(velt_registry_data ALL DEPENDS ${velt_registry_data})
  add_dependencies(velt_installed velt_registry_data)
  install(FILES ${velt_registry_data} DESTINATION ${VELT_PRIVATE_LIBDIR}/registry COMPONENT Controls)
endif()

# The desktop entry of the settings applet and its icon.
install(CODE "
  set(apps \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(READ \"${CMAKE_SOURCE_DIR}/settings_cpl/VeltZQSettings.desktop\" entry)
  string(REGEX REPLACE \"\\nExec=[^\\n]*\" \"\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/VeltZQAppletHost\" entry \"\${entry}\")
  file(MAKE_DIRECTORY \"\${apps}\")
  file(WRITE \"\${apps}/VeltZQSettings.desktop\" \"\${entry}\")
" COMPONENT Desktop)
install(FILES ${CMAKE_SOURCE_DIR}/settings_cpl/VeltZQSettings.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps COMPONENT Desktop)

# Compressed as Debian keeps them, to the byte: gzip -n, best compression.
function(velt_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

# Manual pages of the programs.
set(velt_manuals_Console VeltZQSignCheck)
set(velt_manuals_Desktop VeltZQSignCheckWizard VeltZQSettings VeltZQAppletHost)
set(velt_manuals_Controls VeltControlHost)
set(velt_manual_files "")
foreach(component Console Desktop Controls)
  foreach(page IN LISTS velt_manuals_${component})
    set(gz ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz)
    velt_gzip(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 ${gz})
    list(APPEND velt_manual_files ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endforeach()
endforeach()

# Every package's documentation folder: the copyright, the Debian change log
# and, for the packages of programs, the short user README.
set(velt_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
velt_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${velt_changelog_gz})
add_custom_target(velt_packaging_files ALL DEPENDS ${velt_changelog_gz} ${velt_manual_files})
add_dependencies(velt_installed velt_packaging_files)
foreach(component IN LISTS velt_components)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${velt_package_${component}})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${velt_changelog_gz} DESTINATION ${docdir}
          COMPONENT ${component})
  if(component MATCHES "^(Console|Desktop|Controls)$")
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/README DESTINATION ${docdir} COMPONENT ${component})
  endif()
endforeach()

# The version: the program's, with the Debian revision of the change log's
# top entry, which must name that version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog velt_changelog_top LIMIT_COUNT 1)
if(NOT velt_changelog_top MATCHES "^${VELT_PACKAGE} \\(([^)]+)-([^-)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the top entry has no Debian revision: ${velt_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VELT_PRODUCT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the top entry is for ${CMAKE_MATCH_1}, the program is ${VELT_PRODUCT_VERSION}")
endif()
set(VELT_DEBIAN_REVISION ${CMAKE_MATCH_2})
set(velt_debian_version ${VELT_PRODUCT_VERSION}-${VELT_DEBIAN_REVISION})

# cpack -G DEB: one package per component, installing under /usr.
set(CPACK_PACKAGE_NAME ${VELT_PACKAGE})
set(CPACK_PACKAGE_VENDOR "${VELT_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${VELT_PRODUCT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${velt_components})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velt developers <dev@velt.example.org>")
set(CPACK_DEBIAN_PACKAGE_SOURCE ${VELT_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries are found in the build tree; the packages that
# hold them are named by the component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_WINDOWLIBS_DEPENDS Libs)
set(CPACK_COMPONENT_CONSOLE_DEPENDS Libs)
set(CPACK_COMPONENT_DESKTOP_DEPENDS Libs WindowLibs)
set(CPACK_COMPONENT_CONTROLS_DEPENDS Libs WindowLibs)
set(CPACK_COMPONENT_TRANSITIONAL_DEPENDS Console Desktop Controls)

foreach(component IN LISTS velt_components)
  string(TOUPPER ${component} c)
  set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${velt_package_${component}})
  if(NOT component STREQUAL "Transitional")
    # Each takes over its share of the single package of 1.0.0.0.
    set(CPACK_DEBIAN_${c}_PACKAGE_REPLACES "${VELT_PACKAGE} (<< ${velt_debian_version})")
    set(CPACK_DEBIAN_${c}_PACKAGE_BREAKS "${VELT_PACKAGE} (<< ${velt_debian_version})")
  endif()
endforeach()

set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBS_DESCRIPTION "VeltZQ shared libraries without windows
The platform layers that every VeltZQ program uses: text in code page 1251,
files, settings files, the registry files and the event log. The libraries
are private to VeltZQ.")

# dpkg-shlibdeps sees the libraries linked at build time; these are loaded at
# run time: Qt's platform plugins, the fonts the drawing layer maps to.
set(CPACK_DEBIAN_WINDOWLIBS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_WINDOWLIBS_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_WINDOWLIBS_DESCRIPTION "VeltZQ window libraries
The window layers of the VeltZQ desktop programs and controls, over Qt:
drawing, printing, message boxes, dialogs, window handles and messages. The
libraries are private to VeltZQ.")

# The GOST engine is loaded by OpenSSL at run time.
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS "libengine-gost-openssl")
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION "signature checker for electronic tax documents (console)
VeltZQSignCheck checks signed electronic tax documents: GOST R 34.10
detached signatures, certificate chains and revocation lists. It checks a
document package, a .zip package or a folder, writes text and XML protocols
and HTML reports, and ends with the document's result code. It needs no
display, for batch use and for other programs.")

# Also the desktop's \"open\" and the toolkit's translations.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "libengine-gost-openssl, xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/desktop/conffiles ${CMAKE_SOURCE_DIR}/packaging/desktop/postrm)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "signature checker for electronic tax documents (desktop)
The operator's wizard VeltZQSignCheckWizard checks signed electronic tax
documents step by step and shows, saves and sorts the results; the settings
program VeltZQSettings edits the checker's settings and refreshes the
authority's root certificates and revocation lists; the settings applet opens
it from the desktop's settings menu.")

# Also the print queue's \"lp\" and the toolkit's translations.
set(CPACK_DEBIAN_CONTROLS_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_CONTROLS_PACKAGE_DEPENDS "cups-client, qt6-translations-l10n")
set(CPACK_DEBIAN_CONTROLS_DESCRIPTION "VeltZQ controls for host applications
The sheet-form control (report forms: show, edit, print, export to .xls), the
tab strip, two window-host controls and three window utility libraries, with
the test container VeltControlHost that creates a control by its ProgID and
drives it. The controls come registered: no registration step is needed.")

set(CPACK_DEBIAN_TRANSITIONAL_PACKAGE_SECTION oldlibs)
set(CPACK_DEBIAN_TRANSITIONAL_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_TRANSITIONAL_DESCRIPTION "transitional package for the VeltZQ packages
VeltZQ is now split into veltzq-console, veltzq-desktop and veltzq-controls,
which this package installs. It can be removed safely.")
include(CPack)
