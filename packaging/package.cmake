# The Debian package (cd build && cpack -G DEB): the programs, the manual
# pages, the systemd units and the README, under /usr, with maintainer
# scripts for the units. Its dependencies are
# computed from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chronex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install with DESTDIR, so that what is installed knows its final prefix
# (the service names /usr/sbin/chronex, not the staging folder).
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "chronex developers <chronex@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts handle the units with deb-systemd-helper and
# deb-systemd-invoke; chronex-history draws its picture with gnuplot.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "init-system-helpers (>= 1.54~)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnuplot-nox | gnuplot, chrony")
# Stop the units on removal, and purge the timer's links, in Debian's way.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst
    ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the blank at the start of every line after the first.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the clocks from a dial-up time service by modem")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "chronex calls a dial-up time service through a Hayes-command modem on a
serial port, shows the service's lines, sends each on-time character back,
pulses the printer port at every second, sets the system clock and the
hardware clock to local time, and reports and logs how far both were off.
.
chroncfg writes chronex's settings by questions. chronex-history reports
how the clocks drift between calls, and draws it. zabsim simulates the
modem and the service on a pseudo-terminal, so a call can be tried safely.
A systemd timer makes one call a day once it is enabled.")

# What Debian wants beside every package's files: the copyright and, for a
# package of our own (no Debian revision), the changelog, compressed.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/packaging/changelog > changelog.gz
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging
                   DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
