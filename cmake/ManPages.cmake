# The manual pages, made at build time by help2man from each program's own --help (for
# ostrel-cli --help-all, every command with its options) and the sections of
# packaging/man/PROGRAM.h2m, so they never drift from the programs; gzip-compressed, dated
# by the commit (help2man reads SOURCE_DATE_EPOCH), with the build's version. Sanitizer
# builds, whose programs are not for installing, make none.
find_program(GZIP gzip REQUIRED)
if(OSTREL_SANITIZE OR OSTREL_TSAN OR OSTREL_FUZZ)
  return()
endif()
find_program(HELP2MAN help2man REQUIRED)
set(OSTREL_MAN_PAGES)
set(man_help_option_ostrel-cli --help-all)
foreach(program ostrel ostrel-cli ostrel-server)
  set(include ${CMAKE_SOURCE_DIR}/packaging/man/${program}.h2m)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  set(help_option --help)
  if(man_help_option_${program})
    set(help_option ${man_help_option_${program}})
  endif()
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${OSTREL_COMMIT_EPOCH}
                             ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --version-string=${PROJECT_VERSION}
                             --help-option=${help_option} --include=${include} --output=${page} $<TARGET_FILE:${program}>
                     COMMAND ${GZIP} -9 --no-name --force ${page}
                     DEPENDS ${program} ${include}
                     COMMENT "Writing the manual page of ${program}")
  list(APPEND OSTREL_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(ostrel_man_pages ALL DEPENDS ${OSTREL_MAN_PAGES})
install(FILES ${CMAKE_BINARY_DIR}/man/ostrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)
install(FILES ${CMAKE_BINARY_DIR}/man/ostrel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${CMAKE_BINARY_DIR}/man/ostrel-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
