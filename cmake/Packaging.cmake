# cpack -G DEB: one package with the four programs and the built-in data, installed under
# /usr. The library dependencies are read from the programs by dpkg-shlibdeps; what the
# programs load at run time without linking it (the Qt platform plugins, the fonts of the
# font table) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_CONTACT "Ostrel developers <ostrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock-analysis client for the Shanghai and Shenzhen A-share markets")
set(CPACK_PACKAGE_DESCRIPTION
    "Quote tables, K-line and intraday charts and technical indicators computed by its own formula language, with ostrel-cli (synchronisation, formulas and charts without a window) and ostrel-server (a reference quote server with a demo market).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-arphic-uming, fonts-liberation2, fonts-dejavu-core")

include(CPack)
