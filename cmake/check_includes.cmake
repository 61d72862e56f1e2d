# Run as: cmake -DLAYER=hart -DALLOWED="utils|hart" -DSOURCES="a.cpp|b.h" -DSRC_DIR=src -DSTAMP=file
#         -P check_includes.cmake
# Fails when a source of the layer includes a header of a folder the layer may
# not use: the layers stand one on another, and each includes only its own
# folder and those below it. Both forms count, "devices/x.h" and
# <devices/x.h>; an include in angle brackets whose folder is not one of
# the program's (<QtCore/QString>) is a library's.
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
set(wrong "")
foreach(source IN LISTS SOURCES)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+[\"<][A-Za-z_]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+([\"<])([A-Za-z_]+)/.*" "\\1;\\2" form "${line}")
        list(GET form 0 bracket)
        list(GET form 1 folder)
        set(ours TRUE)
        if(bracket STREQUAL "<" AND NOT IS_DIRECTORY "${SRC_DIR}/${folder}")
            set(ours FALSE)
        endif()
        list(FIND ALLOWED "${folder}" found)
        if(ours AND found EQUAL -1)
            string(STRIP "${line}" line)
            string(APPEND wrong "\n  ${source}: ${line}")
        endif()
    endforeach()
endforeach()
if(wrong)
    string(REPLACE ";" ", " allowed_text "${ALLOWED}")
    message(FATAL_ERROR "The ${LAYER} layer may include only from ${allowed_text}:${wrong}")
endif()
file(WRITE "${STAMP}" "")
