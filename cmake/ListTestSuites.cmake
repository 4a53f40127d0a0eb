# Writes OUTPUT: one CTest test per GoogleTest suite of PROGRAM, from TEMPLATE (the test's text
# with @SUITE@ for the suite's name). Run by cmake -P after every build of the program
# (cmake/TestSuites.cmake). LAUNCHER, a list, runs the program if it is set.
#
# --gtest_list_tests prints each suite's name flush left, ending in a point (a typed or
# parameterised suite adds "  # TypeParam = ..." after it), and its cases indented below.
execute_process(COMMAND ${LAUNCHER} ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "could not list the tests of ${PROGRAM} (${status}):\n${listing}${errors}")
endif()

file(READ ${TEMPLATE} template)
set(tests "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( |$)")
        string(REPLACE "@SUITE@" "${CMAKE_MATCH_1}" test "${template}")
        string(APPEND tests "${test}")
    endif()
endforeach()
if(tests STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no tests:\n${listing}")
endif()
file(WRITE ${OUTPUT} "${tests}")
