# Release packages, made by `cpack` in the build tree from the install rules:
# a Debian package on Linux, a ZIP archive and an NSIS installer on Windows.
#
# Installed tree (`cmake --install BUILD --prefix PREFIX`):
#   PREFIX/bin/tarvelo, PREFIX/bin/tarvelo-dxf, PREFIX/bin/assets/brelvok.png
#   and, on Linux, PREFIX/share/applications/tarvelo.desktop,
#   PREFIX/share/icons/hicolor/<N>x<N>/apps/tarvelo.png and the software
#   centres' description PREFIX/share/metainfo/tr.com.brelvok.tarvelo.metainfo.xml.
# The program finds its logo in the assets folder beside its executable, so
# bin/ and bin/assets always travel together.
#
# The Debian package keeps that pair out of /usr/bin: the programs and their
# assets live in /opt/tarvelo/bin, /usr/bin holds links to the two programs,
# and the desktop entry, icons and metainfo go to /usr/share
# (packaging/deb_layout.cmake).

set(TARVELO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(UNIX AND NOT APPLE)
    install(FILES ${TARVELO_PACKAGING_DIR}/tarvelo.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${TARVELO_PACKAGING_DIR}/tr.com.brelvok.tarvelo.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size 48 128 256)
        install(FILES ${TARVELO_PACKAGING_DIR}/icons/${size}x${size}/tarvelo.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

if(WIN32)
    # windeployqt copies the Qt libraries and plugins (platform, styles, image
    # formats, TLS) that the programs load next to them in the installed bin/.
    # It comes with Qt, beside qmake.
    get_target_property(_tarvelo_qmake Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(_tarvelo_qt_bin "${_tarvelo_qmake}" DIRECTORY)
    find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS "${_tarvelo_qt_bin}")
    if(NOT WINDEPLOYQT_EXECUTABLE)
        message(WARNING "windeployqt was not found beside ${_tarvelo_qmake}; "
                        "the install step will stop. Set WINDEPLOYQT_EXECUTABLE.")
    endif()
    install(CODE "
        set(_deploy_exe \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarvelo.exe\")
        if(NOT EXISTS \"${WINDEPLOYQT_EXECUTABLE}\")
            message(FATAL_ERROR \"windeployqt not found (WINDEPLOYQT_EXECUTABLE)\")
        endif()
        message(STATUS \"windeployqt: \${_deploy_exe}\")
        execute_process(
            COMMAND \"${WINDEPLOYQT_EXECUTABLE}\" --no-translations --verbose 0 \"\${_deploy_exe}\"
            RESULT_VARIABLE _deploy_result)
        if(NOT _deploy_result EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed: \${_deploy_result}\")
        endif()
    ")
    # The C++ runtime of the compiler (MSVC), beside the programs.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()

set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR Brelvok)
set(CPACK_PACKAGE_CONTACT Brelvok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "şantiye yönetimi, keşif ve DXF metrajı / construction site management")
set(CPACK_PACKAGE_DESCRIPTION
"Tarvelo, inşaat yüklenicisinin ofis ve şantiye ekibi için Türkçe arayüzlü
bir masaüstü programıdır: projeler, günlük şantiye defteri ve hakediş
kayıtları, fiyatlı keşif ve metraj, DXF çizimlerinden katman başına uzunluk,
alan ve blok adedi, CSV ve HTML çıktıları, veri yedeği ve güncelleme
kontrolü. Komut satırı metrajı için tarvelo-dxf de pakettedir.

Tarvelo is a desktop program with a Turkish interface for a construction
contractor's office and site staff: registers of projects, a daily site log
and progress payments, a priced bill of quantities, per-layer lengths, areas
and block counts taken off DXF drawings, CSV and HTML exports, data backup
and an update check. The command-line take-off tarvelo-dxf is included.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

# Settings that differ between generators are made when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${TARVELO_PACKAGING_DIR}/cpack_generator_options.cmake)
set(CPACK_TARVELO_DEB_PREFIX /opt/tarvelo)
set(CPACK_TARVELO_DEB_LAYOUT_SCRIPT ${TARVELO_PACKAGING_DIR}/deb_layout.cmake)

# Debian package.
set(CPACK_DEBIAN_PACKAGE_NAME tarvelo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Brelvok)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded at run time rather than linked: the platform plugins, the colour
# emoji of the menu symbols, the trusted certificates of the update check,
# Qt's Turkish texts.
set(_tarvelo_runtime_depends "qt6-qpa-plugins, fonts-noto-color-emoji, ca-certificates, qt6-translations-l10n")
find_program(TARVELO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVELO_DPKG_SHLIBDEPS)
    # The linked libraries (libc, libstdc++, Qt Core, Gui, Widgets, Network)
    # with the versions the build needs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_tarvelo_runtime_depends}")
else()
    set(_tarvelo_linked_depends "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4)")
    # The shared store's client library and the keyring of its passwords.
    if(TARVELO_POSTGRESQL)
        string(APPEND _tarvelo_linked_depends ", libpq5")
    endif()
    if(TARVELO_KEYCHAIN)
        string(APPEND _tarvelo_linked_depends ", libqt6keychain1")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_tarvelo_linked_depends}, ${_tarvelo_runtime_depends}")
endif()

# Windows: the installer puts the folder under Program Files with a Start
# menu entry; the ZIP is the same tree to unpack anywhere.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvelo)
set(CPACK_PACKAGE_EXECUTABLES tarvelo Tarvelo)
set(CPACK_NSIS_PACKAGE_NAME Tarvelo)
set(CPACK_NSIS_DISPLAY_NAME "Tarvelo ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${TARVELO_PACKAGING_DIR}/tarvelo.ico)
set(CPACK_NSIS_MUI_UNIICON ${TARVELO_PACKAGING_DIR}/tarvelo.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tarvelo.exe")
set(CPACK_NSIS_CONTACT Brelvok)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN tarvelo.exe)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS)
elseif(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
endif()

include(CPack)
