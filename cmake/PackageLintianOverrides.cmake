# Run by CPack after its staging install, before it makes the package: lintian's overrides go in
# the package alone, as an install under another prefix has no use for them.
set(KESTRUNE_OVERRIDES_FOLDER "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${KESTRUNE_OVERRIDES_FOLDER}")
file(COPY_FILE "${CPACK_KESTRUNE_LINTIAN_OVERRIDES}" "${KESTRUNE_OVERRIDES_FOLDER}/kestrune")
file(CHMOD "${KESTRUNE_OVERRIDES_FOLDER}/kestrune" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
