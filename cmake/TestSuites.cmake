# vorlund_add_test_suites(<target> [PROPERTIES <name> <value>...]): one CTest test per GoogleTest
# suite of the test program, each running the program with --gtest_filter=<suite>.*.
#
# A test program's cases run in one process per suite rather than one per case: starting a
# program that loads the GL, window and network libraries costs a tenth of a second, a third
# under the sanitizers, which over a thousand cases came to minutes of every CI stage. A suite's
# cases share its fixture's SetUpTestSuite and run in their declared order, as GoogleTest runs a
# whole program.
#
# The suites are listed after each build of the program (as gtest_discover_tests lists cases):
# the program's CROSSCOMPILING_EMULATOR, if any, runs it, both to list and to test.
set(VORLUND_LIST_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

function(vorlund_add_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 suites "" "" "PROPERTIES")
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(template_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_template.cmake)

    # The text of one suite's test, @SUITE@ standing for its name; every argument is a bracket
    # argument, so that paths and values need no escaping.
    set(command "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>" "$<TARGET_FILE:${target}>")
    set(template "add_test([==[@SUITE@]==]")
    string(APPEND template " [==[$<JOIN:$<FILTER:${command},EXCLUDE,^$>,]==] [==[>]==]")
    string(APPEND template " [==[--gtest_filter=@SUITE@.*]==])\n")
    if(suites_PROPERTIES)
        string(APPEND template "set_tests_properties([==[@SUITE@]==] PROPERTIES")
        foreach(item IN LISTS suites_PROPERTIES)
            string(APPEND template " [==[${item}]==]")
        endforeach()
        string(APPEND template ")\n")
    endif()
    file(GENERATE OUTPUT ${template_file} CONTENT "${template}")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
                "-DPROGRAM=$<TARGET_FILE:${target}>"
                "-DLAUNCHER=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
                -DTEMPLATE=${template_file} -DOUTPUT=${list_file}
                -P ${VORLUND_LIST_TEST_SUITES_SCRIPT}
        BYPRODUCTS ${list_file}
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${list_file})
endfunction()
