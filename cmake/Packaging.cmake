# Installation and packages: `cmake --install` puts the programs, the desktop
# entry, the icons, the AppStream metadata and the README in the usual places;
# CPack makes a .deb on Debian and a .zip on Windows.
# Debian keeps a package's documents under its own name.
set(CMAKE_INSTALL_DOCDIR share/doc/tavik-diag)
include(GNUInstallDirs)

install(TARGETS tavik-diag tavik-repeater-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg" PATTERN "*.pdf")

set(TAVIK_APP_ID org.tavik.TavikDiag)
if(UNIX AND NOT APPLE)
    set(dist ${PROJECT_SOURCE_DIR}/dist/linux)
    install(FILES ${dist}/${TAVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${dist}/${TAVIK_APP_ID}.metainfo.xml ${PROJECT_BINARY_DIR}/${TAVIK_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${TAVIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${dist}/icons/${TAVIK_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${dist}/icons/${TAVIK_APP_ID}-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${TAVIK_APP_ID}.png)
    endforeach()
endif()

if(WIN32)
    # The Qt libraries and plugins beside the programs (windeployqt).
    qt_generate_deploy_app_script(TARGET tavik-diag OUTPUT_SCRIPT tavik_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${tavik_deploy_script})
endif()

set(CPACK_PACKAGE_NAME tavik-diag)
set(CPACK_PACKAGE_VENDOR "The Tavik developers")
set(CPACK_PACKAGE_CONTACT "The Tavik developers <tavik-diag@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for the radio repeater of a wireless alarm-sensor installation")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the radio traffic of the installation's repeater on a serial port, keeps a table of every sensor heard, "
    "logs the traffic and switches the repeater's service modes. Includes a simulated repeater.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    # The libraries from the programs themselves (dpkg-shlibdeps), the
    # platform plugins without which no Qt window opens, and the SQLite plugin
    # of the site archive (plugins are loaded, not linked: shlibdeps misses
    # them). A company's PostgreSQL archive needs the PostgreSQL plugin, and
    # the walk test's voice an engine's plugin (without one it beeps).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, qt6-speech-speechd-plugin, speech-dispatcher-espeak-ng")
endif()
include(CPack)
