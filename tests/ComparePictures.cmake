# Regenerates the pictures and icons into OUT with GENERATOR and compares them
# byte for byte with those in the tree at ROOT: every file it writes, and
# every picture and icon the tree keeps.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}/assets" "${OUT}/res"
    RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "picturegen failed: ${status}")
endif()

file(GLOB_RECURSE made RELATIVE "${OUT}" "${OUT}/*")
file(GLOB kept RELATIVE "${ROOT}" "${ROOT}/assets/*.bmp" "${ROOT}/res/*.bmp" "${ROOT}/res/icons/*")
set(wrong "")
foreach(file IN LISTS made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${file}" "${ROOT}/${file}"
        RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        list(APPEND wrong "${file} (differs from the tree's, or the tree has none)")
    endif()
endforeach()
foreach(file IN LISTS kept)
    if(NOT file IN_LIST made)
        list(APPEND wrong "${file} (in the tree, not written by the generator)")
    endif()
endforeach()
if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "The generated pictures are not the tree's:\n  ${text}")
endif()
list(LENGTH made count)
message(STATUS "${count} files the same to the byte")
