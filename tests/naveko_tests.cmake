# naveko_add_tests(<label> <tests...> LIBRARIES <libraries...>): one test program per
# <name>_test.cpp of the calling folder, linked with the tests' support library and the
# given libraries, labelled <label>, with the further test properties given.
function(naveko_add_tests label)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LIBRARIES;PROPERTIES")
  foreach(name ${ARG_UNPARSED_ARGUMENTS})
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE naveko_test_support ${ARG_LIBRARIES} GTest::gtest
                          GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} PROPERTIES LABELS ${label} ${ARG_PROPERTIES}
                         DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
