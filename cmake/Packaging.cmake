# Installation and the Debian package.
#
# The program keeps its pictures beside itself and looks for them through its
# own path, so the executable, libtoolkit.so and the pictures share one
# folder; games/ gets a relative symbolic link to it (Qt resolves the link, so
# the pictures are still found next to the real file).
set(PUZZLE_NAME picture-puzzle)
set(PUZZLE_LIBDIR lib/${PUZZLE_NAME})
set(PUZZLE_DOCDIR share/doc/${PUZZLE_NAME})
# The desktop entry's and the AppStream component's id: desktops and software
# centres want it in reverse-DNS form, made from the project's address.
set(PUZZLE_APP_ID org.example.picture_puzzle)
set(PUZZLE_MAINTAINER "The 拼圖樂 developers <developers@picture-puzzle.example.org>")

install(TARGETS picture-puzzle RUNTIME DESTINATION ${PUZZLE_LIBDIR})
install(TARGETS toolkit LIBRARY DESTINATION ${PUZZLE_LIBDIR})
install(FILES ${PUZZLE_PICTURES} DESTINATION ${PUZZLE_LIBDIR})
install(CODE "
    set(gamesdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games\")
    file(MAKE_DIRECTORY \"\${gamesdir}\")
    file(REMOVE \"\${gamesdir}/${PUZZLE_NAME}\")
    message(STATUS \"Installing: \${gamesdir}/${PUZZLE_NAME} -> ../${PUZZLE_LIBDIR}/${PUZZLE_NAME}\")
    file(CREATE_LINK ../${PUZZLE_LIBDIR}/${PUZZLE_NAME} \"\${gamesdir}/${PUZZLE_NAME}\" SYMBOLIC)
")

install(FILES ${PROJECT_SOURCE_DIR}/res/${PUZZLE_NAME}.desktop
    DESTINATION share/applications RENAME ${PUZZLE_APP_ID}.desktop)
# The program names its windows after the entry (Wayland's app_id), so that
# desktops match them to it.
target_compile_definitions(picture-puzzle PRIVATE PUZZLE_DESKTOP_ENTRY="${PUZZLE_APP_ID}")
install(FILES ${PROJECT_SOURCE_DIR}/res/${PUZZLE_NAME}.metainfo.xml
    DESTINATION share/metainfo RENAME ${PUZZLE_APP_ID}.metainfo.xml)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/${PUZZLE_NAME}-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${PUZZLE_NAME}.png)
endforeach()

# The manual page and the changelog go in compressed the way Debian keeps
# them: gzip -9 without name or time stamp, so every build is the same bytes.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog PUZZLE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PUZZLE_CHANGELOG_TOP MATCHES "^${PUZZLE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog does not begin with version ${PROJECT_VERSION}: ${PUZZLE_CHANGELOG_TOP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/${PUZZLE_NAME}.6.in ${CMAKE_BINARY_DIR}/doc/${PUZZLE_NAME}.6 @ONLY)
set(PUZZLE_GZIPPED "")
foreach(pair "${CMAKE_BINARY_DIR}/doc/${PUZZLE_NAME}.6|${PUZZLE_NAME}.6.gz"
             "${CMAKE_CURRENT_LIST_DIR}/debian/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${target}
        COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${CMAKE_BINARY_DIR}/doc/${target}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND PUZZLE_GZIPPED ${CMAKE_BINARY_DIR}/doc/${target})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${PUZZLE_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/doc/${PUZZLE_NAME}.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
    DESTINATION ${PUZZLE_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PUZZLE_NAME})
set(CPACK_PACKAGE_VENDOR "The 拼圖樂 developers")
set(CPACK_PACKAGE_CONTACT "${PUZZLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PUZZLE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture puzzle: slide or swap the tiles until the picture is whole")
# The extended description, below the summary line.
# No count of the pictures and only the ends of the sizes: the pictures come
# from assets/pictures.txt and the sizes from the layout, which a text here
# would not follow.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "拼圖樂 (Picture Puzzle) fits a picture into a square, cuts it into tiles,
from 3 x 3 up to 9 x 9, hides the bottom-right tile as the blank and
shuffles the board. In slide mode a click slides a tile next to the blank
into it; in free-move mode any tile is dragged onto another and the two
swap. A clock, a grid of the tiles' order and a preview of the whole picture
help along. It comes with pictures of its own, and any Windows bitmap file
can be opened. Every deal can be won by sliding.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://picture-puzzle.example.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME ${PUZZLE_NAME})
# Stripping keeps the compilers' version notes (.comment), which a package
# has no use for.
find_program(PUZZLE_OBJCOPY objcopy REQUIRED)
install(CODE "
    foreach(f picture-puzzle libtoolkit.so)
        set(p \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PUZZLE_LIBDIR}/\${f}\")
        if(EXISTS \"\${p}\")
            execute_process(COMMAND \"${PUZZLE_OBJCOPY}\" --remove-section=.comment \"\${p}\")
        endif()
    endforeach()")
# Neither the shared libraries' scan nor a fresh machine knows that the X11
# platform plugin and the fonts are needed: Qt loads the plugin at run time,
# and without the font the Chinese captions show as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei, fonts-dejavu-core")
# Qt's own texts (the file dialog, the boxes' buttons) in the player's
# language. Recommended, not required: without it they are English and all
# else works, and a small system may do without its 13 MB.
# Qt's Wayland plugin: without it Qt falls back to XWayland on a Wayland
# desktop, where the window is scaled up by the compositor and blurred, and
# nothing a desktop installs brings it in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
# The library dependencies come from dpkg-shlibdeps, run by cmake/ShlibDeps.cmake
# when cpack starts rather than by CPack's own scan: that scan also adds an
# ldconfig call to the maintainer scripts for any library under /usr/lib, which
# a library found only through the program's run path does not want.
find_program(PUZZLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PUZZLE_DPKG_SHLIBDEPS)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/ShlibDeps.cmake.in ${CMAKE_BINARY_DIR}/ShlibDeps.cmake @ONLY)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/ShlibDeps.cmake)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, libqt6gui6, libqt6core6")
endif()
include(CPack)
