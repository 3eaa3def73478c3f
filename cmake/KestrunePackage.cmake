# The Debian package (`cpack` in a build folder, `make package`): what the install rules install,
# under /usr, with the library dependencies dpkg-shlibdeps finds and no maintainer scripts (the
# menu, icon and metadata caches follow through the triggers of the packages that own them).
# `make package` builds it with Debian's hardening flags (dpkg-buildflags); the install rules give
# it the copyright, the changelog and the manual page, and strip the program's .comment.
#
# `lintian --pedantic` (scripts/check-package) reports no error and no warning: the one warning
# that reading dpkg's database draws is overridden (resources/package/lintian-overrides). The
# information tags it still reports are false readings:
# - spelling-error-in-binary "ment" and "wasn": the optimiser stores a long text in pieces, so
#   "measurement" leaves a piece "ment" among the program's strings, and lintian's words end at a
#   curly apostrophe, which cuts "wasn’t" to "wasn".
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${KESTRUNE_VERSION})
set(CPACK_PACKAGE_VENDOR Kestrune)
set(CPACK_PACKAGE_CONTACT ${KESTRUNE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Record how this computer changes over time")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrune records how one computer changes over time and keeps that history on\n\
the machine itself: snapshots of the installed applications, background items,\n\
folder sizes, free space and the Trash compared into a timeline of events, live\n\
system activity, and an optional memory history of application launches, recent\n\
files, downloads and the clipboard.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTRUNE_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: dbus-send for the desktop entry's search action, the symbols' font, which
# the program reads from its installed path, and the icon theme whose description lets the icon
# be found.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus-bin, fonts-material-design-icons-iconfont, hicolor-icon-theme")
# Qt's own texts (file dialogs, standard buttons) in the person's language; English without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The install runs into the staging folder as DESTDIR with the prefix /usr itself, so that the bus
# service names /usr/bin/kestrune rather than a path in the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Every time in the package (its files', its members' and the archive's) is the last commit's, so
# that two builds of one commit make the same bytes; cpack reads SOURCE_DATE_EPOCH when it runs,
# and a packager's own value is kept.
file(WRITE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "    set(ENV{SOURCE_DATE_EPOCH} ${KESTRUNE_SOURCE_DATE_EPOCH})\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
