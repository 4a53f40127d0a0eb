# Layers: one library per source folder, each seeing only its own headers and those of the
# libraries it links.
#
# Every layer's headers are exposed through an include root of its own in the build tree
# (build/<variant>/layers/<target>/), which holds a link to each header of the layer's folder
# under the header's usual path ("vorlund/metaobject/MetaObject.h"). The repository root is on
# no include path, so a header of a layer that a library does not link is simply not found:
# including an upper layer from a lower one fails to compile.
#
# Sources and headers are found by folder (CONFIGURE_DEPENDS), so a file dropped into a layer's
# folder needs no CMake change. A layer without sources is a header-only (INTERFACE) library,
# so a folder that is still empty, or missing, configures and links all the same.

# vorlund_layer_files(<variable> <folder> <extension> <recurse> <excluded subfolders>)
# The files with <extension> in <folder> (relative to the repository root) and, when <recurse>
# is true, below it, leaving out the excluded subfolders (relative to <folder>).
function(vorlund_layer_files variable folder extension recurse excluded)
    set(pattern ${PROJECT_SOURCE_DIR}/${folder}/*.${extension})
    if(recurse)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${pattern})
    else()
        file(GLOB files CONFIGURE_DEPENDS ${pattern})
    endif()
    foreach(subfolder ${excluded})
        list(FILTER files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${folder}/${subfolder}/")
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# vorlund_expose_headers(<include root> <header>...)
# Links every header (a path under the repository root) into <include root> under the same
# relative path, after removing what an earlier configure linked there.
function(vorlund_expose_headers root)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    foreach(header ${ARGN})
        file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${header})
        get_filename_component(directory ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${directory})
        file(CREATE_LINK ${header} ${root}/${path} SYMBOLIC)
    endforeach()
endfunction()

# vorlund_layer(<target> <folder> [RECURSE] [EXCLUDE <subfolder>...]
#               [SOURCES <generated source>...] [INCLUDES <generated include root>...]
#               [DEPENDS <generating target>...] [LINKS <library>...] [PRIVATE_LINKS <library>...])
# The library of the layer in <folder>: its sources (*.cpp of the folder; RECURSE: and of its
# subfolders but the EXCLUDEd ones, layers or programs of their own) plus SOURCES, its headers,
# the generated include roots it owns, and the layers below it (LINKS, seen by everything above;
# PRIVATE_LINKS, seen by this layer's sources only). Tests in tests/<folder>/ link it
# (tests/CMakeLists.txt).
function(vorlund_layer target folder)
    cmake_parse_arguments(PARSE_ARGV 2 layer "RECURSE" ""
                          "EXCLUDE;SOURCES;INCLUDES;DEPENDS;LINKS;PRIVATE_LINKS")
    vorlund_layer_files(sources ${folder} cpp "${layer_RECURSE}" "${layer_EXCLUDE}")
    vorlund_layer_files(headers ${folder} h "${layer_RECURSE}" "${layer_EXCLUDE}")
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    vorlund_expose_headers(${root} ${headers})

    list(APPEND sources ${layer_SOURCES})
    if(sources)
        add_library(${target} STATIC ${sources})
        set(scope PUBLIC)
        target_link_libraries(${target} PRIVATE vorlund_warnings ${layer_PRIVATE_LINKS})
    else()
        add_library(${target} INTERFACE)
        set(scope INTERFACE)
        if(layer_PRIVATE_LINKS)
            message(FATAL_ERROR "${target}: a layer without sources has no private links")
        endif()
    endif()
    target_include_directories(${target} ${scope} ${root} ${layer_INCLUDES})
    target_link_libraries(${target} ${scope} ${layer_LINKS})
    if(layer_DEPENDS)
        add_dependencies(${target} ${layer_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY VORLUND_LAYERS "${folder}=${target}")
    # For the check of README's table of layers (tests/ReadmeLayoutTest.py): the layer's folder
    # and what it links.
    string(JOIN "," links ${layer_LINKS} ${layer_PRIVATE_LINKS})
    set_property(GLOBAL APPEND PROPERTY VORLUND_LAYER_TABLE "${target} ${folder} ${links}")
endfunction()

# vorlund_layer_of(<folder> <variable>)
# The library of the layer whose folder is <folder> or, failing that, the nearest folder above
# it that has one; empty when there is none.
function(vorlund_layer_of folder variable)
    get_property(layers GLOBAL PROPERTY VORLUND_LAYERS)
    set(candidate ${folder})
    while(candidate)
        foreach(entry ${layers})
            string(REPLACE "=" ";" pair ${entry})
            list(GET pair 0 layer_folder)
            list(GET pair 1 layer_target)
            if(layer_folder STREQUAL candidate)
                set(${variable} ${layer_target} PARENT_SCOPE)
                return()
            endif()
        endforeach()
        get_filename_component(candidate ${candidate} DIRECTORY)
    endwhile()
    set(${variable} "" PARENT_SCOPE)
endfunction()

# vorlund_program(<target>)
# Tests, benchmarks, fuzz targets and the shell sit above every layer: they see the layers they
# link, the shell's own headers and the shared test and benchmark helpers
# ("tests/support/TemporaryFolder.h").
function(vorlund_program target)
    set(root ${CMAKE_BINARY_DIR}/layers/programs)
    if(NOT EXISTS ${root})
        file(MAKE_DIRECTORY ${root})
        foreach(folder app tests bench)
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endforeach()
    endif()
    target_include_directories(${target} PRIVATE ${root})
    target_link_libraries(${target} PRIVATE vorlund_warnings)
endfunction()
