# The walls between the rooms, read from the sources' includes:
# - the game (window/, board/) and the entry point include Qt only through
#   the toolkit;
# - the rules (rules/) include only the standard library and each other;
# - the includes run one way: board/ defines the window's board methods, so
#   it includes the window's declaration (window/TForm1.h) and the rules;
#   window/ includes the rules and nothing of board/; app/ includes
#   window/Startup.h, and no room includes app/.
function(offending_includes out pattern)
    set(found "")
    foreach(f IN LISTS ARGN)
        file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            if(line MATCHES "${pattern}")
                list(APPEND found "${f}: ${line}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE game ${ROOT}/window/* ${ROOT}/board/* ${ROOT}/app/* ${ROOT}/rules/*)
file(GLOB_RECURSE window ${ROOT}/window/*)
file(GLOB_RECURSE rules ${ROOT}/rules/*.h ${ROOT}/rules/*.cpp)
file(GLOB_RECURSE rooms ${ROOT}/window/* ${ROOT}/board/* ${ROOT}/rules/* ${ROOT}/toolkit/*)

offending_includes(qt "^[ \t]*#[ \t]*include[ \t]*[<\"]Q" ${game})
if(qt)
    message(FATAL_ERROR "Qt used outside the toolkit:\n${qt}")
endif()
foreach(f IN LISTS rules)
    offending_includes(lines "^" ${f})
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "#[ \t]*include[ \t]*(\"rules/[^\"]*\"|<[a-z_]+>)")
            list(APPEND beyond "${line}")
        endif()
    endforeach()
endforeach()
if(beyond)
    message(FATAL_ERROR "The rules reach beyond the standard library:\n${beyond}")
endif()
offending_includes(back "\"board/" ${window})
offending_includes(app "\"app/" ${rooms})
if(back OR app)
    message(FATAL_ERROR "An include of board/ in window/, or of app/ anywhere:\n${back}\n${app}")
endif()
message(STATUS "Qt only through the toolkit; the rules only the standard library; window/ without board/, nothing includes app/")
