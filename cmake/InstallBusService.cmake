# Run by `cmake --install` (and CPack): writes the D-Bus service file, naming the program by its
# path under the prefix of this install, straight to its place (DESTDIR honoured) and lists it in
# the install manifest as CMake lists every other file, by its path without DESTDIR. Nothing is
# written to the build folder, so installs to other prefixes may run at the same time.
if(IS_ABSOLUTE "${KESTRUNE_BINDIR}")
    set(KESTRUNE_PROGRAM "${KESTRUNE_BINDIR}/kestrune")
else()
    set(KESTRUNE_PROGRAM "${CMAKE_INSTALL_PREFIX}/${KESTRUNE_BINDIR}/kestrune")
endif()
if(NOT IS_ABSOLUTE "${KESTRUNE_SERVICE_FOLDER}")
    set(KESTRUNE_SERVICE_FOLDER "${CMAKE_INSTALL_PREFIX}/${KESTRUNE_SERVICE_FOLDER}")
endif()
get_filename_component(KESTRUNE_SERVICE_NAME "${KESTRUNE_SERVICE_TEMPLATE}" NAME_WLE)
set(KESTRUNE_SERVICE_FILE "${KESTRUNE_SERVICE_FOLDER}/${KESTRUNE_SERVICE_NAME}")
message(STATUS "Installing: $ENV{DESTDIR}${KESTRUNE_SERVICE_FILE}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${KESTRUNE_SERVICE_FOLDER}")
configure_file("${KESTRUNE_SERVICE_TEMPLATE}" "$ENV{DESTDIR}${KESTRUNE_SERVICE_FILE}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${KESTRUNE_SERVICE_FILE}")
