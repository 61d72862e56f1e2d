# Run as: cmake -DLAYER=hart -DALLOWED="utils|hart" -DSOURCES="a.cpp|b.h" -DSTAMP=file -P check_includes.cmake
# Fails when a source of the layer includes a header of a folder the layer may
# not use: the layers stand one on another, and each includes only its own
# folder and those below it.
string(REPLACE "|" ";" ALLOWED "${ALLOWED}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
set(wrong "")
foreach(source IN LISTS SOURCES)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*" "\\1" folder "${line}")
        list(FIND ALLOWED "${folder}" found)
        if(found EQUAL -1)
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
