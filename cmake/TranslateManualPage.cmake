# Run as a script (cmake -P): writes OUTPUT, the manual page PAGE with the description on its NAME
# line ("kestrune \- <description>") in LANGUAGE, from the catalogues in CATALOGUES
# (<language>/LC_MESSAGES/kestrune.mo) read with GETTEXT, gettext(1). The rest of the page stays
# English. The page declares its encoding, UTF-8, for man.
foreach(argument PAGE OUTPUT LANGUAGE CATALOGUES GETTEXT)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "TranslateManualPage: ${argument} is not given")
    endif()
endforeach()

file(READ ${PAGE} page)
string(REGEX MATCH "\n\\.SH NAME\nkestrune \\\\- ([^\n]*)\n" name_section "${page}")
if(NOT name_section)
    message(FATAL_ERROR "TranslateManualPage: ${PAGE} has no line \"kestrune \\- <description>\" after .SH NAME")
endif()
set(description "${CMAKE_MATCH_1}")

# gettext(1) reads LANGUAGE only under a locale other than "C"; C.UTF-8 is in every glibc.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_MESSAGES LC_ALL=C.UTF-8
                        LANGUAGE=${LANGUAGE} TEXTDOMAINDIR=${CATALOGUES}
                        ${GETTEXT} --domain=kestrune -- "${description}"
                OUTPUT_VARIABLE translated
                COMMAND_ERROR_IS_FATAL ANY)
# A backslash is roff's escape: written as \e, it prints itself.
string(REPLACE "\\" "\\e" translated "${translated}")
string(REPLACE "${name_section}" "\n.SH NAME\nkestrune \\- ${translated}\n" page "${page}")
file(WRITE ${OUTPUT} "'\\\" -*- coding: UTF-8 -*-\n${page}")
