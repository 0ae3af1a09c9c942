# One static library per layer of the design's layer table, each linking only the
# layers it may use. A library alone links without its callers' symbols being checked,
# so each layer also gets a small program that links the whole library (every object of
# it) against just the layers it may use: a call across a forbidden edge leaves an
# undefined symbol there, and the build stops. Headers included across a layer (an
# inline function, a type) are what scripts/check-layers looks for.
#
# qx_add_layer(<name> FOLDERS <folders below src> [USES <layer libraries>] [LIBS <other libraries>]
#              [EXCLUDE <regex>...])
function(qx_add_layer name)
    cmake_parse_arguments(LAYER "" "" "FOLDERS;USES;LIBS;EXCLUDE" ${ARGN})
    set(sources)
    foreach(folder ${LAYER_FOLDERS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
        list(APPEND sources ${found})
    endforeach()
    # Platform backends follow the name pattern x_<os>.cpp; only the Linux ones are built.
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
    foreach(pattern ${LAYER_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    set(target qx_${name})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${QX_WARNINGS})
    target_link_libraries(${target} PUBLIC ${LAYER_USES} ${LAYER_LIBS})

    add_executable(${target}_link_check ${PROJECT_SOURCE_DIR}/cmake/LayerLinkCheck.cpp)
    set_target_properties(${target}_link_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-checks)
    target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" ${LAYER_USES}
                          ${LAYER_LIBS})
endfunction()

# The layer libraries a source file of the tests or benchmarks uses: those whose headers
# it includes, directly or through a header of the tests' own folders (one level).
function(qx_layers_used_by source out)
    set(layers)
    set(headers)
    get_filename_component(source_dir ${source} DIRECTORY)
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+\"")
    foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        set(local_header)
        if(EXISTS ${source_dir}/${header})
            set(local_header ${source_dir}/${header})
        elseif(EXISTS ${PROJECT_SOURCE_DIR}/tests/${header})
            set(local_header ${PROJECT_SOURCE_DIR}/tests/${header})
        endif()
        if(local_header)
            file(STRINGS ${local_header} nested REGEX "^#include \"[^\"]+\"")
            foreach(nested_line ${nested})
                string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" nested_header "${nested_line}")
                list(APPEND headers ${nested_header})
            endforeach()
        endif()
        list(APPEND headers ${header})
    endforeach()
    foreach(header ${headers})
        if(header MATCHES "^(common|platform|text|config|tasks|ui|update|app)/" AND EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
            list(APPEND layers qx_${CMAKE_MATCH_1})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES layers)
    set(${out} ${layers} PARENT_SCOPE)
endfunction()
