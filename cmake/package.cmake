# The Linux package: `cmake --install` puts the program, its desktop entry, its icons in the
# hicolor theme and its AppStream metadata under the prefix; `cpack -G DEB` wraps the same
# files in a Debian package.

include(GNUInstallDirs)

set(VIMLO_APP_ID com.vimlo.app)
set(VIMLO_PRODUCT_NAME Vimlo)
set(VIMLO_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)

configure_file(${CMAKE_SOURCE_DIR}/app_definition/com.vimlo.app.desktop.in
    ${VIMLO_PACKAGE_DIR}/${VIMLO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app_definition/com.vimlo.app.metainfo.xml.in
    ${VIMLO_PACKAGE_DIR}/${VIMLO_APP_ID}.metainfo.xml @ONLY)

# The theme's PNG sizes, drawn at build time by the same code as the window icon.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(vimlo_icon_png
    ${CMAKE_SOURCE_DIR}/app_definition/generator/icon_png.cpp
    ${CMAKE_SOURCE_DIR}/app_definition/default_icon.cpp)
target_include_directories(vimlo_icon_png PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app_definition)
target_link_libraries(vimlo_icon_png PRIVATE PkgConfig::GDK_PIXBUF)

set(VIMLO_ICON_SIZES 16 24 32 48 64 128 256)
set(VIMLO_ICON_FILES)
foreach(size IN LISTS VIMLO_ICON_SIZES)
    set(icon ${VIMLO_PACKAGE_DIR}/icons/${size}x${size}/${VIMLO_APP_ID}.png)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VIMLO_PACKAGE_DIR}/icons/${size}x${size}
        COMMAND vimlo_icon_png ${size} ${icon}
        DEPENDS vimlo_icon_png
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND VIMLO_ICON_FILES ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vimlo_icons ALL DEPENDS ${VIMLO_ICON_FILES})

install(TARGETS vimlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VIMLO_PACKAGE_DIR}/${VIMLO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VIMLO_PACKAGE_DIR}/${VIMLO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack -G DEB (run in the build folder) makes vimlo_<version>_<arch>.deb. The libraries come
# from dpkg-shlibdeps; what the program starts or loads by name is listed here.
set(CPACK_PACKAGE_NAME vimlo)
set(CPACK_PACKAGE_VENDOR vimlo)
set(CPACK_PACKAGE_CONTACT "Vimlo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "free desktop screen recorder")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, fonts-dejavu-core, gstreamer1.0-libav, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji, pulseaudio | pipewire-pulse")
include(CPack)
