# The version this build names (`kestrune --version`, the About window, the package and its
# changelog): KESTRUNE_VERSION, and the time that stamps the package, KESTRUNE_SOURCE_DATE_EPOCH.
#
# PROJECT_VERSION is the release. A release is made by the commit that changes the version line,
# `project(Kestrune VERSION …)`, from its first parent's (a merge that brings the change into main
# counts too): a build of that commit, or of a source tree that is not a git checkout (a tarball),
# is the release. A build of any other commit is "<release>+git<yyyymmdd>.<short hash>"
# with the commit's date in UTC, which dpkg orders after the release. The time is the last
# commit's (SOURCE_DATE_EPOCH when it is set, as a packager's build sets it), or the release date.
#
# Read when CMake configures; a new commit or checkout configures again, so that an incremental
# build never names the commit before.
set(KESTRUNE_VERSION ${PROJECT_VERSION})
execute_process(COMMAND date --utc --date ${KESTRUNE_RELEASE_DATE} +%s
                OUTPUT_VARIABLE KESTRUNE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# Only a checkout of this project: a tarball unpacked inside another repository is not one.
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_folder)
endif()
if(GIT_FOUND AND top STREQUAL source_folder)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct%n%h
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" head "${head}")
    list(GET head 0 KESTRUNE_SOURCE_DATE_EPOCH)
    list(GET head 1 head_short)
    # Empty where there is no first parent to compare with (a shallow clone): not a release.
    execute_process(COMMAND ${GIT_EXECUTABLE} diff --name-only "-Gproject\\(Kestrune VERSION"
                            HEAD~1 HEAD -- CMakeLists.txt
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE version_changed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT version_changed)
        execute_process(COMMAND date --utc --date @${KESTRUNE_SOURCE_DATE_EPOCH} +%Y%m%d
                        OUTPUT_VARIABLE commit_day OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
        set(KESTRUNE_VERSION "${PROJECT_VERSION}+git${commit_day}.${head_short}")
    endif()
    # The reflog of HEAD changes with every commit and checkout.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_log AND EXISTS "${head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(KESTRUNE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
message(STATUS "Kestrune ${KESTRUNE_VERSION}")
