# Installing like any Linux desktop program. `cmake --install build --prefix P`
# lays out:
#   P/lib/korvessa/              the program folder: korvessa, korvessa-cli,
#                                korvessa-backup, lib/ (our libraries),
#                                templates/, pic/, acteach/, teach/, help/
#   P/bin/korvessa               a launcher that works in the user's data folder
#   P/bin/korvessa-cli, korvessa-backup   links into the program folder
#   P/share/applications/tw.vaduvoza.Korvessa.desktop
#   P/share/icons/hicolor/scalable/apps/tw.vaduvoza.Korvessa.svg
#   P/share/metainfo/tw.vaduvoza.Korvessa.metainfo.xml
# and `cpack -G DEB` (in the build folder) packs the same as a Debian package.

set(KORVESSA_PROGRAM_DIR "lib/korvessa")
set(KORVESSA_PROGRAMS korvessa korvessa-cli korvessa-backup)
set(KORVESSA_LIBRARIES korvessa_core korvessa_print korvessa_gui)

# The programs find our libraries in lib/ beside them, the libraries each
# other beside themselves; nothing points back into the build folder.
set_target_properties(${KORVESSA_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/lib")
set_target_properties(${KORVESSA_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${KORVESSA_PROGRAMS} RUNTIME DESTINATION "${KORVESSA_PROGRAM_DIR}")
install(TARGETS ${KORVESSA_LIBRARIES} LIBRARY DESTINATION "${KORVESSA_PROGRAM_DIR}/lib" NAMELINK_SKIP)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/templates/" DESTINATION "${KORVESSA_PROGRAM_DIR}/templates")
install(DIRECTORY "${KORVESSA_APP_DIR}/pic/" DESTINATION "${KORVESSA_PROGRAM_DIR}/pic")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/help/acteach/" DESTINATION "${KORVESSA_PROGRAM_DIR}/acteach")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/help/teach/" DESTINATION "${KORVESSA_PROGRAM_DIR}/teach")
if(EXISTS "${CMAKE_SOURCE_DIR}/help/manuals")
    install(DIRECTORY "${CMAKE_SOURCE_DIR}/help/manuals/" DESTINATION "${KORVESSA_PROGRAM_DIR}/help")
endif()

set(KORVESSA_RELATIVE_PROGRAM_DIR "../${KORVESSA_PROGRAM_DIR}")
configure_file("${CMAKE_SOURCE_DIR}/packaging/korvessa.sh.in" "${CMAKE_BINARY_DIR}/packaging/korvessa" @ONLY)
install(PROGRAMS "${CMAKE_BINARY_DIR}/packaging/korvessa" DESTINATION bin)
foreach(program korvessa-cli korvessa-backup)
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
        file(CREATE_LINK \"../${KORVESSA_PROGRAM_DIR}/${program}\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
endforeach()

install(FILES "${CMAKE_SOURCE_DIR}/packaging/tw.vaduvoza.Korvessa.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/tw.vaduvoza.Korvessa.svg"
    DESTINATION share/icons/hicolor/scalable/apps)
configure_file("${CMAKE_SOURCE_DIR}/packaging/tw.vaduvoza.Korvessa.metainfo.xml"
    "${CMAKE_BINARY_DIR}/packaging/tw.vaduvoza.Korvessa.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/tw.vaduvoza.Korvessa.metainfo.xml" DESTINATION share/metainfo)

# The Debian package: its library dependencies are found by dpkg-shlibdeps
# from the programs' own links; the rest are what the program loads or runs
# without linking it (Qt's database drivers, its Chinese texts, the fonts,
# pg_dump and pg_restore).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "korvessa")
set(CPACK_PACKAGE_VENDOR "vaduvoza")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "企業Korvessa: bookkeeping, notes and treasury for small companies in Taiwan")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "korvessa")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vaduvoza <service@vaduvoza.com.tw>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${KORVESSA_PROGRAM_DIR}/lib")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-noto-cjk, fonts-arphic-uming, postgresql-client")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
