# cpack -G DEB: four packages, one per install component (cmake/Install.cmake), installed
# under /usr:
#   ostrel         the client (with ostrel-update), its desktop entry, metainfo and icons
#   ostrel-cli     the command-line tools
#   ostrel-server  the reference server; it links no Qt at all
#   ostrel-data    the skin images and the default formula set, for all three
# The library dependencies are read from the programs by dpkg-shlibdeps; what a program
# loads at run time without linking it (the fonts of the font table, Wayland's Qt plugin,
# Qt's own Chinese translations) is named here, by its Debian 12 package.
set(OSTREL_PACKAGE_MAINTAINER "Ostrel developers <dev@ostrel.invalid>" CACHE STRING
    "Maintainer field of the Debian packages: NAME <ADDRESS> of whoever distributes them")

# Each package's changelog.gz: one entry for this build, by the maintainer, dated by the commit.
set(OSTREL_PACKAGE_COMMIT ${OSTREL_BUILD_COMMIT})
set(OSTREL_PACKAGE_DATE ${OSTREL_COMMIT_RFC2822})
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND ${GZIP} -9 --no-name --stdout ${changelog} > ${changelog}.gz
                   DEPENDS ${changelog})
add_custom_target(ostrel_changelog ALL DEPENDS ${changelog}.gz)
foreach(component ${OSTREL_COMPONENTS})
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ostrel_package_of_${component}}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${OSTREL_COMPONENTS})

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OSTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(fonts_recommended "fonts-arphic-uming, fonts-liberation2, fonts-dejavu-core")

# Each description: the synopsis, then the long text wrapped for the package tools.
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_CLIENT_DEPENDS data)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-wqy-zenhei")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, ${fonts_recommended}")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "ostrel-cli, ostrel-server")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "stock-analysis client for the Shanghai and Shenzhen A-share markets
Ostrel keeps a local database of the Shanghai and Shenzhen A-share markets
up to date from a quote service and shows it in quote tables, K-line charts
in ten periods with adjusted prices, intraday charts with capital flows, and
technical indicators written in its own formula language. It brings ranking
lists, stock pools and diagnoses from its service and keeps the user's own
stock list.
.
The login window keeps the service's address; the reference server of the
ostrel-server package runs a whole service on one machine.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ostrel-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CLI_DEPENDS data)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "fonts-wqy-zenhei")
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "${fonts_recommended}")
set(CPACK_DEBIAN_CLI_DESCRIPTION "command-line tools of the Ostrel stock-analysis system
ostrel-cli does without a window what the Ostrel client does: it brings a
market database up to date from a quote server, evaluates formulas over the
stored bars and screens the whole market with them, paints K-line and
intraday charts into PNG files, prints quote tables, rankings, capital flows
and chip distributions, reads every data file, and makes and signs releases.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ostrel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DEPENDS data)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "reference quote server of the Ostrel stock-analysis system
ostrel-server serves a market database over the quote protocol of the Ostrel
client, with its web side: accounts, the quote-server list, rankings, stock
pools and diagnoses computed from the served market, news and messages. It
can generate a realistic demo market, so client and service run on one
machine. The server needs no display and no graphical libraries.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME ostrel-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DATA_DESCRIPTION "built-in data of the Ostrel stock-analysis system
The skin images and the default formula set (indicators, signals and the
stock-pool formulas) shared by the Ostrel client, ostrel-cli and
ostrel-server.")

include(CPack)
