# naveko_add_tests(<label> <tests...> [MAIN <source>] LIBRARIES <libraries...>): one test
# program per <name>_test.cpp of the calling folder, linked with the tests' support library
# and the given libraries, labelled <label>, with the further test properties given. MAIN
# names a main() of the folder's own, in place of GoogleTest's.
function(naveko_add_tests label)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MAIN" "LIBRARIES;PROPERTIES")
  set(main GTest::gtest_main)
  if(ARG_MAIN)
    set(main)
  endif()
  foreach(name ${ARG_UNPARSED_ARGUMENTS})
    add_executable(${name} ${name}.cpp ${ARG_MAIN})
    target_link_libraries(${name} PRIVATE naveko_test_support ${ARG_LIBRARIES} GTest::gtest
                          ${main} GTest::gmock)
    gtest_discover_tests(${name} PROPERTIES LABELS ${label} ${ARG_PROPERTIES}
                         DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
