# Release packages for Linux, made by cpack from the install rules:
#   a .deb that installs the game as Debian's games are installed, and a
#   .tar.gz of the same files and layout for other distributions.
# scripts/package-linux.sh configures a tree for them (prefix /usr, the
# program in games/, Gemmolia.fev in share/games/quembrite) and runs cpack.
#
# Both hold: usr/games/quembrite, usr/share/games/quembrite/Gemmolia.fev,
# the desktop entry, the icons, the manual page, and the README, copyright
# and changelog under usr/share/doc/quembrite.
if(WIN32)
  return()
endif()

set(qb_doc share/doc/quembrite)
# The copyright file: the game's notice, then the typeface's notice and licence.
file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/copyright qb_copyright)
file(READ ${CMAKE_SOURCE_DIR}/resources/font-LICENSE.txt qb_font_licence)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright "${qb_copyright}${qb_font_licence}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_SOURCE_DIR}/resources/font-LICENSE.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright DESTINATION ${qb_doc})
# The players' README: what is needed, installing, the first start, the keys,
# what to do when it does not start, removing it.
set(VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/README.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/README @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/README DESTINATION ${qb_doc})
# Debian keeps a package's change log compressed, without a time stamp.
set(qb_changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${qb_changelog}
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${qb_changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  VERBATIM)
set(qb_manpage ${CMAKE_CURRENT_BINARY_DIR}/packaging/quembrite.6.gz)
add_custom_command(
  OUTPUT ${qb_manpage}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/app/quembrite.6 > ${qb_manpage}
  DEPENDS ${CMAKE_SOURCE_DIR}/app/quembrite.6
  VERBATIM)
add_custom_target(quembrite_package_docs ALL DEPENDS ${qb_changelog} ${qb_manpage})
install(FILES ${qb_changelog} DESTINATION ${qb_doc})
install(FILES ${qb_manpage} DESTINATION share/man/man6)

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME quembrite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quembrite team")
set(CPACK_PACKAGE_CONTACT "The Quembrite team <quembrite@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of a cell colony drifting up a shaft of spikes")
set(CPACK_PACKAGE_DESCRIPTION
    "Vornak Quembrite in Tarvo is a small arcade game. A colony of round cells
drifts up an endless shaft dotted with spikes. Click a cell and it slips: it
splits into two daughters whose waves make the ready cells they touch slip
in turn, so one click can set off a chain that raises the combo. A cell that
comes near a spike dies. The round ends when no cell is left.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Every generator installs with DESTDIR into its staging folder and the prefix
# /usr, so the desktop entry names /usr/games/quembrite in the .tar.gz as well.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME quembrite-${PROJECT_VERSION}-linux-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF) # the .tar.gz unpacks to usr/..., like the .deb

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quembrite.invalid/")
# The libraries the program links (SDL2, libepoxy, the C and C++ run-times),
# read from the program by dpkg-shlibdeps; libepoxy opens libGL at run time,
# so that one is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
