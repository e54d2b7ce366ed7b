# Manual pages made from each program's own --help text, so the two never disagree.
#
# As an include: quorrel_man_page(target "one-line summary") adds a build step that
# runs the program with --help (a cross build's through its emulator) and installs the page
# in section 1.
# As a script (cmake -P): turns HELP_FILE into the page OUTPUT for NAME.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${HELP_FILE}" help)
  # roff: a backslash is written \e; a line starting with . or ' would be a request.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(TOUPPER "${NAME}" title)
  file(WRITE "${OUTPUT}.tmp"
    ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"QuorrelCracktro\"\n"
    ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
    ".SH SYNOPSIS AND OPTIONS\n.nf\n${help}.fi\n"
    ".SH AUTHORS\nThe QuorrelCracktro authors. MIT License.\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(quorrel_man_page target summary)
  set(help ${CMAKE_BINARY_DIR}/share/man/${target}.help)
  set(page ${CMAKE_BINARY_DIR}/share/man/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man
    COMMAND ${target} --help > ${help}
    COMMAND ${CMAKE_COMMAND} -DHELP_FILE=${help} -DOUTPUT=${page} -DNAME=${target}
            -DVERSION=${PROJECT_VERSION} -DSUMMARY=${summary} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
