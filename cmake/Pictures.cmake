# Reads assets/pictures.txt, the one list of the built-in pictures, into
#   PUZZLE_PICTURES       the files' full paths, in list order
#   PUZZLE_PICTURE_NAMES  their file names
#   PUZZLE_PICTURE_ITEMS  their items in the picture list
# and writes what the C++ side reads of it: the header of the game's and the
# generator's file names and items, and the layout with the list's items.
set(PUZZLE_PICTURE_LIST ${PROJECT_SOURCE_DIR}/assets/pictures.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PUZZLE_PICTURE_LIST})
file(STRINGS ${PUZZLE_PICTURE_LIST} lines ENCODING UTF-8 REGEX "^[^#]")
set(PUZZLE_PICTURES "")
set(PUZZLE_PICTURE_NAMES "")
set(PUZZLE_PICTURE_ITEMS "")
set(entries "")
set(layout_items "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^\t]+)\t+([^\t]+)$")
        message(FATAL_ERROR "${PUZZLE_PICTURE_LIST}: not a file, a tab and an item: '${line}'")
    endif()
    set(file ${CMAKE_MATCH_1})
    set(item ${CMAKE_MATCH_2})
    # Not fatal here: the generator that draws a new picture is built from
    # this project. The build stops at the picture instead, saying so.
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/assets/${file})
        set(missing "assets/${file} is not in the tree: give it a drawing in\
 tools/picturegen/main.cpp, then run\
 `cmake --build build --target picturegen && build/bin/picturegen assets res`\
 and commit the picture")
        message(WARNING "${missing}")
        add_custom_command(OUTPUT ${PROJECT_SOURCE_DIR}/assets/${file}
            COMMAND ${CMAKE_COMMAND} -E echo "${missing}"
            COMMAND ${CMAKE_COMMAND} -E false
            VERBATIM)
    endif()
    list(APPEND PUZZLE_PICTURES ${PROJECT_SOURCE_DIR}/assets/${file})
    list(APPEND PUZZLE_PICTURE_NAMES ${file})
    list(APPEND PUZZLE_PICTURE_ITEMS ${item})
    string(APPEND entries "    {\"${file}\", \"${item}\"},\n")
    string(APPEND layout_items "      '${item}'\n")
endforeach()
list(LENGTH PUZZLE_PICTURES PUZZLE_PICTURE_COUNT)
if(PUZZLE_PICTURE_COUNT EQUAL 0)
    message(FATAL_ERROR "${PUZZLE_PICTURE_LIST} lists no picture")
endif()

set(PUZZLE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(PUZZLE_PICTURE_ENTRIES "${entries}")
configure_file(${PROJECT_SOURCE_DIR}/window/BuiltInPictures.h.in
    ${PUZZLE_GENERATED_DIR}/window/BuiltInPictures.h @ONLY)
# The items go before the list's last one, the own file.
set(PUZZLE_PICTURE_LAYOUT_ITEMS "${layout_items}")
configure_file(${PROJECT_SOURCE_DIR}/res/TForm1.dfm.in ${PUZZLE_GENERATED_DIR}/res/TForm1.dfm @ONLY)

# The manual page names them: "a.bmp, b.bmp and c.bmp".
set(man "")
set(i 0)
math(EXPR before_last "${PUZZLE_PICTURE_COUNT} - 1")
foreach(file IN LISTS PUZZLE_PICTURE_NAMES)
    math(EXPR i "${i} + 1")
    if(i EQUAL PUZZLE_PICTURE_COUNT)
        string(APPEND man ".IR ${file} .\n")
    elseif(i EQUAL before_last)
        string(APPEND man ".I ${file}\nand\n")
    else()
        string(APPEND man ".IR ${file} ,\n")
    endif()
endforeach()
string(STRIP "${man}" PUZZLE_PICTURE_MAN)
