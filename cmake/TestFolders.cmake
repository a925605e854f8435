# Every test gets a home and XDG folders of its own under build/test-homes/,
# so that no test writes into the user's: the window's file dialog keeps its
# history in ~/.config/QtProject.conf, Chromium its state in ~/.config and
# ~/.cache, and a save keeps versions in the state folder.
set(KESTROW_TEST_HOMES ${PROJECT_BINARY_DIR}/test-homes)

# The environment of one test, by its name (as a folder name), in ENVIRONMENT
# form. A macro: it leaves _kestrow_home set, the test's folder.
macro(kestrow_folders_of test out)
  string(MAKE_C_IDENTIFIER "${test}" _kestrow_folder)
  set(_kestrow_home ${KESTROW_TEST_HOMES}/${_kestrow_folder})
  set(${out} "HOME=${_kestrow_home}/home;XDG_CONFIG_HOME=${_kestrow_home}/config;XDG_CACHE_HOME=${_kestrow_home}/cache;XDG_DATA_HOME=${_kestrow_home}/data;XDG_STATE_HOME=${_kestrow_home}/state")
endmacro()

# kestrow_own_folders(): for every test added so far in the calling directory.
# Call it last in each CMakeLists.txt that adds tests; it appends, so what a
# test sets in its own ENVIRONMENT stays (and, named again, is overridden).
function(kestrow_own_folders)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    kestrow_folders_of("${test}" environment)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${environment})
    file(MAKE_DIRECTORY ${_kestrow_home}/home)
  endforeach()
endfunction()

# kestrow_own_folders_discovered(TARGET): the same for the tests
# gtest_discover_tests finds in TARGET (call it after that), set when ctest
# reads them. It replaces the ENVIRONMENT that call gave.
function(kestrow_own_folders_discovered target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_own_folders.cmake)
  file(WRITE ${script} "# Written by cmake/TestFolders.cmake: each of ${target}'s tests its own folders.\n"
    "set(KESTROW_TEST_HOMES \"${KESTROW_TEST_HOMES}\")\n"
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  string(MAKE_C_IDENTIFIER \"\${test}\" folder)\n"
    "  set(home \"\${KESTROW_TEST_HOMES}/\${folder}\")\n"
    "  file(MAKE_DIRECTORY \"\${home}/home\")\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT\n"
    "    \"HOME=\${home}/home;XDG_CONFIG_HOME=\${home}/config;XDG_CACHE_HOME=\${home}/cache;XDG_DATA_HOME=\${home}/data;XDG_STATE_HOME=\${home}/state\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
