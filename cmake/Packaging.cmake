# Installing and packaging: both programs, the desktop entry, the icon and the
# AppStream metainfo, and a Debian package built by CPack (cpack -G DEB).
include(GNUInstallDirs)

set(KESTROW_APP_ID org.kestrowmanda.SaveEditor)
set(KESTROW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The metainfo's release entry names the project's version.
set(KESTROW_METAINFO ${PROJECT_BINARY_DIR}/packaging/${KESTROW_APP_ID}.metainfo.xml)
configure_file(${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.metainfo.xml.in ${KESTROW_METAINFO} @ONLY)

# The targets live in their own directories; installing them from here keeps
# every install rule in one file.
set(KESTROW_INSTALLED_FILES "")
foreach(program kestrowmanda-editor kestrow-save)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_BINDIR}/${program})
  endif()
endforeach()

# The desktop files only make sense with the window they start.
if(TARGET kestrowmanda-editor)
  set(desktop_files
    ${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.desktop ${CMAKE_INSTALL_DATADIR}/applications
    ${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.svg ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${KESTROW_METAINFO} ${CMAKE_INSTALL_DATADIR}/metainfo)
  while(desktop_files)
    list(POP_FRONT desktop_files file destination)
    install(FILES ${file} DESTINATION ${destination})
    get_filename_component(name ${file} NAME)
    list(APPEND KESTROW_INSTALLED_FILES ${destination}/${name})
  endwhile()
endif()

# Man pages: roff in docs/man, the version and date filled in, gzipped as
# Debian installs them.
set(KESTROW_MAN_PAGES "")
set(man_gz "")
foreach(program kestrow-save kestrowmanda-editor)
  if(TARGET ${program})
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND gzip -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the man page ${program}(1)")
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_MANDIR}/man1/${program}.1.gz)
    list(APPEND KESTROW_MAN_PAGES ${page})
    list(APPEND man_gz ${page}.gz)
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_gz})

# Bash completion of kestrow-save, where bash-completion looks it up by the
# command's name.
if(TARGET kestrow-save)
  install(FILES ${KESTROW_PACKAGING_DIR}/bash-completion/kestrow-save
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/kestrow-save)
endif()

# The licence: the Debian copyright file everywhere, and the full text for a
# plain installation. A Debian system has that text in
# /usr/share/common-licenses already, so the package leaves it out (below).
install(FILES ${KESTROW_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license_text)
list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_DOCDIR}/copyright ${CMAKE_INSTALL_DOCDIR}/LICENSE)

if(KESTROW_BUILD_TESTS)
  # The validators may be missing on a developer's machine: the test is then
  # skipped, not failed (exit 77).
  add_test(NAME packaging.metainfo
    COMMAND sh -c "command -v appstreamcli >/dev/null 2>&1 || exit 77; exec appstreamcli validate --no-net \"$1\""
            sh ${KESTROW_METAINFO})
  add_test(NAME packaging.desktop_entry
    COMMAND sh -c "command -v desktop-file-validate >/dev/null 2>&1 || exit 77; exec desktop-file-validate \"$1\""
            sh ${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.desktop)
  set_tests_properties(packaging.metainfo packaging.desktop_entry PROPERTIES SKIP_RETURN_CODE 77)
  # Both programs print the project's version and exit 0.
  foreach(program kestrow-save kestrowmanda-editor)
    if(TARGET ${program})
      add_test(NAME packaging.version.${program}
        COMMAND sh -c "out=$(\"$1\" --version) && [ \"$out\" = \"$2\" ] || { echo \"got: $out\"; exit 1; }"
                sh $<TARGET_FILE:${program}> "${program} ${PROJECT_VERSION}")
      set_tests_properties(packaging.version.${program} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
  endforeach()
  # The man pages render without warnings and name everything --help lists.
  add_test(NAME packaging.man_page_warnings
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/man_page_warnings.sh ${KESTROW_MAN_PAGES})
  set(man_tests packaging.man_page_warnings)
  foreach(program kestrow-save kestrowmanda-editor)
    if(TARGET ${program})
      add_test(NAME packaging.man_page_help.${program}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/man_page_lists_help.sh
                $<TARGET_FILE:${program}> ${PROJECT_BINARY_DIR}/man/${program}.1)
      list(APPEND man_tests packaging.man_page_help.${program})
    endif()
  endforeach()
  set_tests_properties(${man_tests} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  # The editor runs natively on Wayland: under Debian's headless weston,
  # skipped where weston or Qt's Wayland plugin is missing.
  if(TARGET kestrowmanda-editor)
    add_test(NAME packaging.wayland_start
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/wayland_start_test.sh
              $<TARGET_FILE:kestrowmanda-editor> ${KESTROW_DEMO_SAVE})
    set_tests_properties(packaging.wayland_start PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  endif()
  if(TARGET kestrow-save)
    add_test(NAME packaging.bash_completion
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/bash_completion_test.sh
              ${KESTROW_PACKAGING_DIR}/bash-completion/kestrow-save $<TARGET_FILE:kestrow-save> ${KESTROW_DEMO_SAVE})
  endif()
  # cmake --install into a scratch prefix must give exactly the expected files.
  add_test(NAME packaging.install_tree
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DPREFIX=${PROJECT_BINARY_DIR}/install-check
            "-DEXPECTED=${KESTROW_INSTALLED_FILES}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckInstall.cmake)
endif()

# --- Debian package ----------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrowmanda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrowmanda save editor developers")
set(CPACK_PACKAGE_CONTACT "The Kestrowmanda save editor developers <kestrowmanda@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Save editor for the Nintendo DS game Kestrowmanda")
set(CPACK_PACKAGE_DESCRIPTION [=[
Opens a copied cartridge save of Kestrowmanda (.sav, .dsv, nsd), changes
one of its two slots and writes that slot back in place with its checksum
recomputed. Contains the editor window, kestrowmanda-editor, and the
command-line tool kestrow-save.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Everything installed but the licence text (see above).
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

# dpkg-shlibdeps derives the libraries (Qt 6, the C++ runtime, libc) with
# their versions, and their names as the distribution spells them. Without it
# the names are listed here.
find_program(KESTROW_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(depends "")
if(KESTROW_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(TARGET kestrowmanda-editor)
    list(APPEND depends libqt6widgets6 libqt6gui6 libqt6core6)
  endif()
  list(APPEND depends libstdc++6 libgcc-s1 libc6)
endif()
if(TARGET kestrowmanda-editor)
  list(APPEND depends fonts-ipafont-gothic)  # the window's Japanese text
  list(APPEND depends qt6-translations-l10n)  # Qt's own buttons and dialogs in Japanese
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(TARGET kestrowmanda-editor)
  # Qt's Wayland platform plugin, so that the window runs natively on a
  # Wayland desktop; without it Qt falls back to X11 (XWayland).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()

include(CPack)
