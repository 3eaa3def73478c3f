# The program's texts in other languages, as GNU gettext catalogues: po/LINGUAS lists the
# languages, po/<language>.po holds each one's translation of the template po/kestrune.pot
# (scripts/update-pot makes it). Each is checked and compiled into
# locale/<language>/LC_MESSAGES/kestrune.mo in the build folder, laid out as share/locale is, so
# that a build that is not installed reads its own (src/app/program/CatalogueFolder.cpp), and
# installed under share/locale. The desktop entry, the AppStream metadata and the manual page's
# description take their translations from the same files (cmake/KestruneInstall.cmake).
include(GNUInstallDirs)
find_program(KESTRUNE_MSGFMT msgfmt REQUIRED)
find_program(KESTRUNE_GETTEXT gettext REQUIRED)

set(KESTRUNE_PO_FOLDER ${PROJECT_SOURCE_DIR}/po)
set(KESTRUNE_LOCALE_FOLDER ${PROJECT_BINARY_DIR}/locale)

# The languages a LINGUAS file lists: words separated by blanks, "#" starting a comment.
function(kestrune_read_linguas file result)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines)
    set(languages)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(REGEX MATCHALL "[^ \t]+" words "${line}")
        list(APPEND languages ${words})
    endforeach()
    set(${result} ${languages} PARENT_SCOPE)
endfunction()

# Compiles FOLDER/<language>.po for each of LANGUAGES into
# OUTPUT/<language>/LC_MESSAGES/kestrune.mo, with msgfmt's checks of the header and of each
# translation's format, and sets `result` to the catalogues made.
function(kestrune_compile_catalogues folder languages output result)
    set(catalogues)
    foreach(language IN LISTS languages)
        set(source ${folder}/${language}.po)
        set(catalogue ${output}/${language}/LC_MESSAGES/kestrune.mo)
        add_custom_command(OUTPUT ${catalogue}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${output}/${language}/LC_MESSAGES
                           COMMAND ${KESTRUNE_MSGFMT} --check --output-file=${catalogue} ${source}
                           DEPENDS ${source}
                           COMMENT "Compiling the ${language} catalogue"
                           VERBATIM)
        list(APPEND catalogues ${catalogue})
    endforeach()
    set(${result} ${catalogues} PARENT_SCOPE)
endfunction()

kestrune_read_linguas(${KESTRUNE_PO_FOLDER}/LINGUAS KESTRUNE_LANGUAGES)
# What the files merged with msgfmt --desktop and --xml, which read LINGUAS and every listed
# language's .po, depend on.
set(KESTRUNE_TRANSLATION_SOURCES ${KESTRUNE_PO_FOLDER}/LINGUAS)
foreach(language IN LISTS KESTRUNE_LANGUAGES)
    list(APPEND KESTRUNE_TRANSLATION_SOURCES ${KESTRUNE_PO_FOLDER}/${language}.po)
endforeach()
kestrune_compile_catalogues(${KESTRUNE_PO_FOLDER} "${KESTRUNE_LANGUAGES}" ${KESTRUNE_LOCALE_FOLDER}
                            KESTRUNE_CATALOGUES)
add_custom_target(kestrune_catalogues ALL DEPENDS ${KESTRUNE_CATALOGUES})
foreach(language IN LISTS KESTRUNE_LANGUAGES)
    install(FILES ${KESTRUNE_LOCALE_FOLDER}/${language}/LC_MESSAGES/kestrune.mo
            DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
