# Installing Kestrune as a desktop application: the program, its desktop entry, the brand icon in
# the hicolor theme (the drawing and PNGs rendered from it at build time), the AppStream metadata,
# the D-Bus service that starts the program for a call to it on the session bus, the manual page,
# and the copyright and changelog that Debian keeps for every package. The translations' catalogues
# are installed by cmake/Translations.cmake.
# `cmake --install` honours --prefix and DESTDIR; nothing here is read by the program at run time.
# The target kestrune_installed_files builds everything the install rules install.
include(GNUInstallDirs)

# The name of the desktop entry, the icon, the metadata and the bus service: the release build's
# identifier, which the program gives Qt as its desktop file name.
set(KESTRUNE_DESKTOP_ID org.kestrune.Kestrune)
# Placeholders until they are decided (the README lists them): the licence and the web address.
set(KESTRUNE_LICENSE LicenseRef-proprietary)
set(KESTRUNE_WEBSITE https://kestrune.org)
set(KESTRUNE_MAINTAINER "Kestrune developers <developers@kestrune.org>")
set(KESTRUNE_ICON_SIDES 16 24 32 48 64 128 256 512)

# The icon's PNGs, rendered by the program's own SVG renderer so that they match its windows.
add_executable(kestrune_render_icons src/tools/RenderAppIcons.cpp)
target_compile_options(kestrune_render_icons PRIVATE ${KESTRUNE_WARNINGS})
target_link_libraries(kestrune_render_icons PRIVATE kestrune_app)
set(KESTRUNE_ICON_FOLDER ${PROJECT_BINARY_DIR}/icons/hicolor)
set(KESTRUNE_ICON_FILES)
foreach(side IN LISTS KESTRUNE_ICON_SIDES)
    list(APPEND KESTRUNE_ICON_FILES
         ${KESTRUNE_ICON_FOLDER}/${side}x${side}/apps/${KESTRUNE_DESKTOP_ID}.png)
endforeach()
# A sanitizer build's tool would report Qt's allocations kept until exit as leaks.
add_custom_command(OUTPUT ${KESTRUNE_ICON_FILES}
                   COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                           $<TARGET_FILE:kestrune_render_icons> ${KESTRUNE_ICON_FOLDER}
                           ${KESTRUNE_DESKTOP_ID} ${KESTRUNE_ICON_SIDES}
                   DEPENDS kestrune_render_icons
                   COMMENT "Rendering the application icon"
                   VERBATIM)
add_custom_target(kestrune_icons ALL DEPENDS ${KESTRUNE_ICON_FILES})

# The desktop entry and the AppStream metadata with their texts in every language of po/LINGUAS,
# merged from the catalogues (cmake/Translations.cmake); the metadata is configured first.
set(KESTRUNE_DESKTOP_SOURCES ${PROJECT_SOURCE_DIR}/resources/desktop)
set(KESTRUNE_DESKTOP_FOLDER ${PROJECT_BINARY_DIR}/desktop)
configure_file(${KESTRUNE_DESKTOP_SOURCES}/${KESTRUNE_DESKTOP_ID}.metainfo.xml.in
               ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml.in @ONLY)
add_custom_command(OUTPUT ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.desktop
                   COMMAND ${KESTRUNE_MSGFMT} --desktop
                           --template=${KESTRUNE_DESKTOP_SOURCES}/${KESTRUNE_DESKTOP_ID}.desktop.in
                           -d ${KESTRUNE_PO_FOLDER}
                           --output-file=${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.desktop
                   DEPENDS ${KESTRUNE_DESKTOP_SOURCES}/${KESTRUNE_DESKTOP_ID}.desktop.in
                           ${KESTRUNE_TRANSLATION_SOURCES}
                   COMMENT "Merging the translations into the desktop entry"
                   VERBATIM)
# msgfmt finds the rules for the metadata's texts (its ITS rules) by the file's name.
add_custom_command(OUTPUT ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml
                   COMMAND ${KESTRUNE_MSGFMT} --xml
                           --template=${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml.in
                           -d ${KESTRUNE_PO_FOLDER}
                           --output-file=${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml
                   DEPENDS ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml.in
                           ${KESTRUNE_TRANSLATION_SOURCES}
                   COMMENT "Merging the translations into the AppStream metadata"
                   VERBATIM)
set(KESTRUNE_DESKTOP_FILES ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.desktop
                           ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml)

# The manual page and the package's changelog, compressed as Debian policy asks (gzip -9, no
# name or time stamp); the copyright in Debian's machine-readable format. The changelog's entry
# is this build's version, dated by the last commit in the form Debian changelogs use.
string(SUBSTRING ${KESTRUNE_RELEASE_DATE} 0 4 KESTRUNE_RELEASE_YEAR)
execute_process(COMMAND date --utc --rfc-email --date @${KESTRUNE_SOURCE_DATE_EPOCH}
                OUTPUT_VARIABLE KESTRUNE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/resources/kestrune.1.in ${PROJECT_BINARY_DIR}/man/kestrune.1
               @ONLY)
# A manual page for each language, its NAME line's description translated (the rest is English).
set(KESTRUNE_MANUAL_PAGES man/kestrune.1)
foreach(language IN LISTS KESTRUNE_LANGUAGES)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${language}/kestrune.1
                       COMMAND ${CMAKE_COMMAND} -DPAGE=${PROJECT_BINARY_DIR}/man/kestrune.1
                               -DOUTPUT=${PROJECT_BINARY_DIR}/man/${language}/kestrune.1
                               -DLANGUAGE=${language} -DCATALOGUES=${KESTRUNE_LOCALE_FOLDER}
                               -DGETTEXT=${KESTRUNE_GETTEXT}
                               -P ${PROJECT_SOURCE_DIR}/cmake/TranslateManualPage.cmake
                       DEPENDS ${PROJECT_BINARY_DIR}/man/kestrune.1
                               ${KESTRUNE_LOCALE_FOLDER}/${language}/LC_MESSAGES/kestrune.mo
                               ${PROJECT_SOURCE_DIR}/cmake/TranslateManualPage.cmake
                       COMMENT "Translating the ${language} manual page"
                       VERBATIM)
    list(APPEND KESTRUNE_MANUAL_PAGES man/${language}/kestrune.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog.in
               ${PROJECT_BINARY_DIR}/package-documents/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/package/copyright.in
               ${PROJECT_BINARY_DIR}/package-documents/copyright @ONLY)
# "About Kestrune" names where the README is installed.
configure_file(${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/package-documents/README.md
               COPYONLY)
set(KESTRUNE_COMPRESSED_DOCUMENTS)
foreach(document ${KESTRUNE_MANUAL_PAGES} package-documents/changelog package-documents/README.md)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${document}.gz
                       COMMAND gzip -9 --no-name --force --keep ${PROJECT_BINARY_DIR}/${document}
                       DEPENDS ${PROJECT_BINARY_DIR}/${document}
                       VERBATIM)
    list(APPEND KESTRUNE_COMPRESSED_DOCUMENTS ${PROJECT_BINARY_DIR}/${document}.gz)
endforeach()
add_custom_target(kestrune_installed_files ALL DEPENDS ${KESTRUNE_COMPRESSED_DOCUMENTS}
                                                      ${KESTRUNE_DESKTOP_FILES})
add_dependencies(kestrune_installed_files kestrune kestrune_icons kestrune_catalogues)

install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, which nothing reads.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrune\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
")
install(FILES ${PROJECT_BINARY_DIR}/man/kestrune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(language IN LISTS KESTRUNE_LANGUAGES)
    install(FILES ${PROJECT_BINARY_DIR}/man/${language}/kestrune.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/package-documents/copyright
              ${PROJECT_BINARY_DIR}/package-documents/changelog.gz
              ${PROJECT_BINARY_DIR}/package-documents/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrune)
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrune)
install(FILES ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KESTRUNE_DESKTOP_FOLDER}/${KESTRUNE_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/KestruneIcon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KESTRUNE_DESKTOP_ID}.svg)
foreach(side IN LISTS KESTRUNE_ICON_SIDES)
    install(FILES ${KESTRUNE_ICON_FOLDER}/${side}x${side}/apps/${KESTRUNE_DESKTOP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
# The bus service names the program by its absolute path, which only the install knows: the
# prefix given to `cmake --install`, or the package's.
install(CODE "
    set(KESTRUNE_SERVICE_TEMPLATE \"${KESTRUNE_DESKTOP_SOURCES}/${KESTRUNE_DESKTOP_ID}.service.in\")
    set(KESTRUNE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(KESTRUNE_SERVICE_FOLDER \"${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallBusService.cmake\")
")

# The GNOME Shell extension, in its two forms (GNOME 43–44 and 45+), each a folder named by its
# UUID as the shell finds it. Both hold the one source of logic: the 45+ form, an ES module, gets
# it with an export line added. The folders are staged in the build, where the tests take them.
# Their UUIDs and version are set beside the program's version (CMakeLists.txt), which the
# program reads too.
set(KESTRUNE_GNOME_SOURCES ${PROJECT_SOURCE_DIR}/resources/gnome-shell)
set(KESTRUNE_GNOME_EXTENSIONS ${PROJECT_BINARY_DIR}/gnome-shell/extensions)
set(legacy ${KESTRUNE_GNOME_EXTENSIONS}/${KESTRUNE_GNOME_LEGACY_UUID})
set(modern ${KESTRUNE_GNOME_EXTENSIONS}/${KESTRUNE_GNOME_UUID})
configure_file(${KESTRUNE_GNOME_SOURCES}/legacy/metadata.json.in ${legacy}/metadata.json @ONLY)
configure_file(${KESTRUNE_GNOME_SOURCES}/legacy/extension.js ${legacy}/extension.js COPYONLY)
configure_file(${KESTRUNE_GNOME_SOURCES}/integration.js ${legacy}/integration.js COPYONLY)
configure_file(${KESTRUNE_GNOME_SOURCES}/modern/metadata.json.in ${modern}/metadata.json @ONLY)
configure_file(${KESTRUNE_GNOME_SOURCES}/modern/extension.js ${modern}/extension.js COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTRUNE_GNOME_SOURCES}/integration.js)
file(READ ${KESTRUNE_GNOME_SOURCES}/integration.js integration)
file(GENERATE OUTPUT ${modern}/integration.js
     CONTENT "${integration}\nexport {createIntegration};\n")
foreach(uuid IN ITEMS ${KESTRUNE_GNOME_LEGACY_UUID} ${KESTRUNE_GNOME_UUID})
    install(FILES ${KESTRUNE_GNOME_EXTENSIONS}/${uuid}/metadata.json
                  ${KESTRUNE_GNOME_EXTENSIONS}/${uuid}/extension.js
                  ${KESTRUNE_GNOME_EXTENSIONS}/${uuid}/integration.js
            DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${uuid})
endforeach()
unset(legacy)
unset(modern)
unset(integration)
