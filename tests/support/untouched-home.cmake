# The home and XDG folders every test suite runs with (KESTRUNE_TEST_ENVIRONMENT): a test writes
# under temporary folders of its own, never where the person's files would be. Run by ctest as
# `cmake -DACTION=prepare|check -DFOLDER=… -P untouched-home.cmake`: prepare makes the empty
# folders before the first suite, check fails after the last one if anything was written in them.
set(folders home config data cache state)
if(ACTION STREQUAL "prepare")
    file(REMOVE_RECURSE "${FOLDER}")
    foreach(folder IN LISTS folders)
        file(MAKE_DIRECTORY "${FOLDER}/${folder}")
    endforeach()
elseif(ACTION STREQUAL "check")
    file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
    list(REMOVE_ITEM written ${folders})
    if(written)
        list(JOIN written "\n  " shown)
        message(FATAL_ERROR "Tests wrote in the home and XDG folders they were given "
                            "(${FOLDER}):\n  ${shown}")
    endif()
else()
    message(FATAL_ERROR "ACTION must be prepare or check")
endif()
