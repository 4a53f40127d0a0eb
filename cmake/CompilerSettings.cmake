# Warnings, sanitizers and fuzzing instrumentation shared by every target of the project.

add_library(vorlund_warnings INTERFACE)
target_compile_options(vorlund_warnings INTERFACE -Wall -Wextra -Wpedantic
                       -Wnon-virtual-dtor -Woverloaded-virtual)
if(VORLUND_WERROR)
    target_compile_options(vorlund_warnings INTERFACE -Werror)
endif()

if(VORLUND_SANITIZE)
    string(REPLACE ";" "," sanitizers "${VORLUND_SANITIZE}")
    add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${sanitizers})
endif()

if(VORLUND_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VORLUND_FUZZ needs clang (configure with CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
