# The program's libraries are layers: utils, hart, devices, reports, then the
# headless commands and the screens, then the app. tarvolen_layer() makes one,
# links it to the layers right below it, and checks at build time that its
# sources include only from its own folder and the folders below it.
function(tarvolen_layer target folder)
    cmake_parse_arguments(LAYER "" "" "SOURCES;BELOW;LINKS" ${ARGN})
    list(TRANSFORM LAYER_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_library(${target} STATIC ${LAYER_SOURCES})
    target_link_libraries(${target} PUBLIC ${LAYER_LINKS})

    set(allowed ${folder})
    foreach(lower IN LISTS LAYER_BELOW)
        get_target_property(lower_folders ${lower} TARVOLEN_FOLDERS)
        list(APPEND allowed ${lower_folders})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_target_properties(${target} PROPERTIES TARVOLEN_FOLDERS "${allowed}")

    # Lists cross the command line with "|" between their items.
    string(REPLACE ";" "|" allowed_arg "${allowed}")
    string(REPLACE ";" "|" sources_arg "${LAYER_SOURCES}")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer_checked)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLAYER=${folder} -DALLOWED=${allowed_arg} -DSOURCES=${sources_arg}
                -DSRC_DIR=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        DEPENDS ${LAYER_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMENT "Checking the includes of the ${folder} layer"
        VERBATIM)
    add_custom_target(${target}_layer DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layer)
endfunction()
