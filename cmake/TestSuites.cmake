# What every test's environment holds, whatever the developer's: LANGUAGE emptied, so that the
# program's texts are English unless a test chooses a language (gettext reads LANGUAGE before
# LANG, which the tests set). Put first, so that a test's own environment may choose one.
set(KESTRUNE_TEST_ENVIRONMENT "LANGUAGE=")

# Registers a GoogleTest binary with ctest as one entry per test suite instead of one per case, so
# that a run starts a few hundred processes rather than one per case: a sanitizer build's process
# costs about a second before its first assertion. A suite of more than SHARD_SIZE cases is split
# into shards named "<Suite>.partN" so that long suites still run in parallel. A failing case is
# named in the entry's output; `ctest -R <Suite>` runs one suite and the binary's --gtest_filter
# one case. The list is read when ctest runs, so the build never runs a test binary.
set(KESTRUNE_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/RegisterTestSuites.cmake")

# The test files whose suites start threads: walks, status reads, captures, stores, the clipboard
# readers and the storage history. A ThreadSanitizer build runs these (`ctest -L threads`).
include(${CMAKE_CURRENT_LIST_DIR}/ThreadedTests.cmake)

# With VARIANT, a call registers suites once more, named "<Suite><VARIANT>", in the ENVIRONMENT it
# gives; SOURCES then names the test files whose suites (TEST, TEST_F and TEST_P) it registers.
# Every suite is labelled with the target's name, and those of KESTRUNE_THREADED_TESTS "threads"
# too. Every suite's environment is KESTRUNE_TEST_ENVIRONMENT and then ENVIRONMENT, which may set
# a variable of the first again (ctest sets them in order), and every suite requires the ctest
# fixtures of KESTRUNE_TEST_FIXTURES.
function(kestrune_add_test_suites target)
    cmake_parse_arguments(arg "" "TIMEOUT;SHARD_SIZE;VARIANT" "ENVIRONMENT;SOURCES" ${ARGN})
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 900)
    endif()
    if(NOT arg_SHARD_SIZE)
        set(arg_SHARD_SIZE 40)
    endif()
    set(environment ${KESTRUNE_TEST_ENVIRONMENT} ${arg_ENVIRONMENT})
    string(MAKE_C_IDENTIFIER "${target}${arg_VARIANT}" key)
    set(listing "${CMAKE_CURRENT_BINARY_DIR}/${key}_suites.cmake")
    set(loader "${CMAKE_CURRENT_BINARY_DIR}/${key}_suites_include.cmake")
    file(GENERATE OUTPUT "${loader}" CONTENT
"set(executable \"$<TARGET_FILE:${target}>\")
set(listing \"${listing}\")
if(NOT EXISTS \"\${executable}\")
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
    return()
endif()
# Listed again when the executable or these settings change.
if(NOT EXISTS \"\${listing}\" OR \"\${executable}\" IS_NEWER_THAN \"\${listing}\"
   OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${listing}\")
    set(environment \"${environment}\")
    set(timeout \"${arg_TIMEOUT}\")
    set(shard_size \"${arg_SHARD_SIZE}\")
    set(variant \"${arg_VARIANT}\")
    set(suite_sources \"${arg_SOURCES}\")
    set(labels \"${target}\")
    set(threaded_sources \"${KESTRUNE_THREADED_TESTS}\")
    set(fixtures \"${KESTRUNE_TEST_FIXTURES}\")
    include(\"${KESTRUNE_TEST_SUITES_SCRIPT}\")
endif()
include(\"\${listing}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${loader}")
endfunction()
