# Installation and the Debian package.
#
# The program keeps its pictures beside itself and looks for them through its
# own path, so the executable, libtoolkit.so and the three pictures share one
# folder; bin/ gets a relative symbolic link to it (Qt resolves the link, so
# the pictures are still found next to the real file).
set(PUZZLE_NAME picture-puzzle)
set(PUZZLE_LIBDIR lib/${PUZZLE_NAME})

set_target_properties(picture-puzzle PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS picture-puzzle RUNTIME DESTINATION ${PUZZLE_LIBDIR})
install(TARGETS toolkit LIBRARY DESTINATION ${PUZZLE_LIBDIR})
install(FILES ${PUZZLE_PICTURES} DESTINATION ${PUZZLE_LIBDIR})
install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    file(REMOVE \"\${bindir}/${PUZZLE_NAME}\")
    message(STATUS \"Installing: \${bindir}/${PUZZLE_NAME} -> ../${PUZZLE_LIBDIR}/${PUZZLE_NAME}\")
    file(CREATE_LINK ../${PUZZLE_LIBDIR}/${PUZZLE_NAME} \"\${bindir}/${PUZZLE_NAME}\" SYMBOLIC)
")

install(FILES ${PROJECT_SOURCE_DIR}/res/${PUZZLE_NAME}.desktop DESTINATION share/applications)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/${PUZZLE_NAME}-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${PUZZLE_NAME}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PUZZLE_NAME})
set(CPACK_PACKAGE_VENDOR "its authors")
set(CPACK_PACKAGE_CONTACT "its authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "拼圖樂 - a picture puzzle: slide or swap the tiles until the picture is whole")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "its authors")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Neither the shared libraries' scan nor a fresh machine knows that the X11
# platform plugin and the fonts are needed: Qt loads the plugin at run time,
# and without the font the Chinese captions show as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei, fonts-dejavu-core")
find_program(PUZZLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PUZZLE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # libtoolkit.so travels inside the package.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, libqt6gui6, libqt6core6")
endif()
include(CPack)
