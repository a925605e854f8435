# Installing and packaging: both programs, the desktop entry, the icon and the
# AppStream metainfo, and a Debian package built by CPack (cpack -G DEB).
include(GNUInstallDirs)

set(KESTROW_APP_ID org.kestrowmanda.SaveEditor)
set(KESTROW_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The Debian revision of this version's package.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# The metainfo's release entry names the project's version.
set(KESTROW_METAINFO ${PROJECT_BINARY_DIR}/packaging/${KESTROW_APP_ID}.metainfo.xml)
configure_file(${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.metainfo.xml.in ${KESTROW_METAINFO} @ONLY)

# A day YYYY-MM-DD as a Debian changelog writes it, "Tue, 15 Dec 2026
# 00:00:00 +0000". The weekday comes from the count of days since 1970-01-01,
# a Thursday (H. Hinnant's days_from_civil, with March as the year's first
# month so that February's length does not matter).
function(kestrow_changelog_date day out)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a day YYYY-MM-DD: ${day}")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  set(month_name ${m})
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR weekday "(${era} * 146097 + ${doe} - 719468 + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  math(EXPR month_name "${month_name} - 1")
  list(GET months ${month_name} month_name)
  set(${out} "${weekday}, ${CMAKE_MATCH_3} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The Debian changelog and the copyright file name this release and the
# project's address. The changelog and lintian's overrides go only into the
# package (component debian, which a plain install leaves out).
kestrow_changelog_date(${KESTROW_RELEASE_DATE} KESTROW_RELEASE_DATE_RFC2822)
configure_file(${KESTROW_PACKAGING_DIR}/changelog.Debian.in ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
configure_file(${KESTROW_PACKAGING_DIR}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog.Debian > ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)

# The targets live in their own directories; installing them from here keeps
# every install rule in one file.
set(KESTROW_INSTALLED_FILES "")
foreach(program kestrowmanda-editor kestrow-save)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (cmake --install --strip, and the package) also
    # drops the compilers' version notes, as Debian's dh_strip does.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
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
  # The save's file type, which the desktop entry's MimeType= names. A Debian
  # system rebuilds its MIME database from share/mime/packages by itself (a
  # trigger of shared-mime-info); a plain install needs update-mime-database.
  install(FILES ${KESTROW_PACKAGING_DIR}/${KESTROW_APP_ID}.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${KESTROW_APP_ID}.xml)
  list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_DATADIR}/mime/packages/${KESTROW_APP_ID}.xml)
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
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${KESTROW_PACKAGING_DIR}/lintian/kestrowmanda DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license_text)
list(APPEND KESTROW_INSTALLED_FILES ${CMAKE_INSTALL_DOCDIR}/copyright ${CMAKE_INSTALL_DOCDIR}/LICENSE)

if(KESTROW_BUILD_TESTS)
  # The validators may be missing on a developer's machine: the test is then
  # skipped, not failed (exit 77).
  add_test(NAME packaging.metainfo
    COMMAND sh -c "command -v appstreamcli >/dev/null 2>&1 || exit 77; exec appstreamcli validate --pedantic --no-net \"$1\""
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
  # The Debian package passes lintian --pedantic without an error or warning.
  add_test(NAME packaging.lintian
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/lintian_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(packaging.lintian PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # Each kind of save gets the editor's file type in an install tree.
  if(TARGET kestrowmanda-editor)
    add_test(NAME packaging.mime_type
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/mime_type_test.sh ${PROJECT_BINARY_DIR} ${KESTROW_DEMO_SAVE})
    set_tests_properties(packaging.mime_type PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  # About the package and the desktop rather than the code, and some slow
  # (lintian, weston): labelled, so that the sanitizer pass leaves them out.
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(test MATCHES "^packaging\\.")
      set_property(TEST ${test} APPEND PROPERTY LABELS packaging)
    endif()
  endforeach()
endif()

# --- Debian package ----------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrowmanda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrowmanda save editor developers")
set(CPACK_PACKAGE_CONTACT "${KESTROW_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTROW_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Save editor for the Nintendo DS game Kestrowmanda")
set(CPACK_PACKAGE_DESCRIPTION [=[
Opens a copied cartridge save of Kestrowmanda (.sav, .dsv, nsd), changes
one of its two slots and writes that slot back in place with its checksum
recomputed. Contains the editor window, kestrowmanda-editor, and the
command-line tool kestrow-save.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Everything installed but the licence text (see above), and the changelog.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/;${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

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
  # The window's Japanese text: either font covers it.
  list(APPEND depends "fonts-ipafont-gothic | fonts-noto-cjk")
  list(APPEND depends qt6-translations-l10n)  # Qt's own buttons and dialogs in Japanese
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(TARGET kestrowmanda-editor)
  # Qt's Wayland platform plugin, so that the window runs natively on a
  # Wayland desktop; without it Qt falls back to X11 (XWayland).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
endif()

include(CPack)
