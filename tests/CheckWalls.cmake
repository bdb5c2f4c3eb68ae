# Fails when a source of the game or the entry point includes a Qt header
# itself instead of going through the toolkit.
file(GLOB_RECURSE sources ${ROOT}/window/* ${ROOT}/board/* ${ROOT}/app/*)
set(offenders "")
foreach(f IN LISTS sources)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q")
    if(lines)
        list(APPEND offenders "${f}: ${lines}")
    endif()
endforeach()
if(offenders)
    message(FATAL_ERROR "Qt used outside the toolkit:\n${offenders}")
endif()
message(STATUS "game sources include Qt only through the toolkit")
