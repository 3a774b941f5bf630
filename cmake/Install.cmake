# cmake --install: the programs in bin/, the built-in data in share/ostrel/ (where the
# programs look for it, ../share/ostrel from their own folder), the desktop entry, the
# icon and the manual pages (cmake/ManPages.cmake).
include(GNUInstallDirs)
set(OSTREL_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/ostrel)
# The programs find share/ostrel relative to themselves, so bin/ and share/ stay siblings.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "Ostrel installs its programs in bin/ and its data in share/ of one prefix")
endif()

set(ostrel_programs ostrel ostrel-cli ostrel-server)
if(TARGET ostrel-update)
  list(APPEND ostrel_programs ostrel-update)
endif()
install(TARGETS ${ostrel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${OSTREL_SKIN_IMAGES} DESTINATION ${OSTREL_DATA_INSTALL_DIR}/Skin/Default)
install(DIRECTORY ${OSTREL_FORMULA_SOURCE}/ DESTINATION ${OSTREL_DATA_INSTALL_DIR}/formulas)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrel)
install(FILES ${packaging}/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
include(cmake/ManPages.cmake)
