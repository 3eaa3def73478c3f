# Run as a test: `cmake -DCONFIGURATION=<fonts.conf> -P check-font-set.cmake` fails unless every
# folder the configuration names holds a font, so that a font set that is not installed fails
# loudly instead of leaving its tests to run on whatever fontconfig falls back to.
file(STRINGS "${CONFIGURATION}" lines REGEX "<dir>")
set(missing)
foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*<dir>(.*)</dir>.*" "\\1" folder "${line}")
    file(GLOB_RECURSE fonts "${folder}/*.ttf" "${folder}/*.otf" "${folder}/*.t1")
    if(NOT fonts)
        list(APPEND missing "${folder}")
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "No fonts in:\n  ${shown}\nscripts/install-deps installs them.")
endif()
