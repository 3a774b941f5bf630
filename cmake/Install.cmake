# cmake --install: the programs in bin/ (ostrel-update, which only a portable copy runs, in
# libexec/ostrel/), the built-in data in share/ostrel/ (where the programs look for it,
# ../share/ostrel from their own folder), the desktop entry, the AppStream metainfo, the
# icons, the manual pages and the copyright notice. Every file belongs to one component,
# and each component is one Debian package (cmake/Packaging.cmake): client (ostrel), cli,
# server and data.
include(GNUInstallDirs)
set(OSTREL_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/ostrel)
# The programs find share/ostrel relative to themselves, so bin/ and share/ stay siblings.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(FATAL_ERROR "Ostrel installs its programs in bin/ and its data in share/ of one prefix")
endif()

set(OSTREL_COMPONENTS client cli server data)
set(ostrel_package_of_client ostrel)
set(ostrel_package_of_cli ostrel-cli)
set(ostrel_package_of_server ostrel-server)
set(ostrel_package_of_data ostrel-data)

install(TARGETS ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
install(TARGETS ostrel-update RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ostrel COMPONENT client)
install(TARGETS ostrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS ostrel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)

install(FILES ${OSTREL_SKIN_IMAGES} DESTINATION ${OSTREL_DATA_INSTALL_DIR}/Skin/Default COMPONENT data)
install(DIRECTORY ${OSTREL_FORMULA_SOURCE}/ DESTINATION ${OSTREL_DATA_INSTALL_DIR}/formulas COMPONENT data)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
foreach(component ${OSTREL_COMPONENTS})
  install(FILES ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ostrel_package_of_${component}}
          COMPONENT ${component})
endforeach()

# The desktop: the menu entry, the AppStream description (its release named after this
# build, dated by the commit) and the icon in every size of the hicolor theme.
install(FILES ${packaging}/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
set(OSTREL_APPSTREAM_ID invalid.ostrel.Ostrel)
set(OSTREL_METAINFO ${CMAKE_BINARY_DIR}/${OSTREL_APPSTREAM_ID}.metainfo.xml)
configure_file(${packaging}/${OSTREL_APPSTREAM_ID}.metainfo.xml.in ${OSTREL_METAINFO} @ONLY)
install(FILES ${OSTREL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
install(FILES ${packaging}/ostrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
foreach(size ${OSTREL_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/ostrel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT client)
endforeach()

include(cmake/ManPages.cmake)
