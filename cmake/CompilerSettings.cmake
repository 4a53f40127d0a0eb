# Warnings and sanitizers shared by every target of the project, and the fuzzing instrumentation.

add_library(vorlund_warnings INTERFACE)
target_compile_options(vorlund_warnings INTERFACE -Wall -Wextra -Wpedantic
                       -Wnon-virtual-dtor -Woverloaded-virtual)
# In a unity build a source file is included into the unit, so GCC takes the classes it defines
# for header classes and warns when they hold types of the file's anonymous namespace; there is
# no header, so nothing can be defined twice.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vorlund_warnings INTERFACE -Wno-subobject-linkage)
endif()
if(VORLUND_WERROR)
    target_compile_options(vorlund_warnings INTERFACE -Werror)
endif()

if(VORLUND_SANITIZE)
    string(REPLACE ";" "," sanitizers "${VORLUND_SANITIZE}")
    add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${sanitizers})
    if("address" IN_LIST VORLUND_SANITIZE)
        # Linked into every program, not into libraries: the runtime asks the program for it.
        add_library(vorlund_address_sanitizer_defaults OBJECT
                    ${CMAKE_CURRENT_LIST_DIR}/AddressSanitizerDefaults.cpp)
        link_libraries(
            $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vorlund_address_sanitizer_defaults>)
    endif()
    if("thread" IN_LIST VORLUND_SANITIZE)
        add_library(vorlund_thread_sanitizer_defaults OBJECT
                    ${CMAKE_CURRENT_LIST_DIR}/ThreadSanitizerDefaults.cpp)
        link_libraries(
            $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vorlund_thread_sanitizer_defaults>)
    endif()
endif()

if(VORLUND_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VORLUND_FUZZ needs clang (configure with CXX=clang++)")
    endif()
endif()

# vorlund_fuzz_instrument(<target>...): the coverage instrumentation that guides libFuzzer, in
# each fuzz target and in every library it links, directly or through other libraries. Only
# they carry it: the tests and programs of the same build have no use for it, and it makes
# every unit slower to compile.
function(vorlund_fuzz_instrument)
    set(pending ${ARGN})
    set(seen)
    while(pending)
        list(POP_FRONT pending target)
        if(target IN_LIST seen OR NOT TARGET ${target})
            continue()
        endif()
        list(APPEND seen ${target})
        get_target_property(imported ${target} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
            get_target_property(links ${target} LINK_LIBRARIES)
            if(links)
                list(APPEND pending ${links})
            endif()
        endif()
        get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
        if(interface_links)
            list(APPEND pending ${interface_links})
        endif()
    endwhile()
endfunction()
