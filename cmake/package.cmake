# The Debian package of the Linux programs: cpack -G DEB in the build folder. Its dependencies
# are the shared libraries the programs link (found by dpkg-shlibdeps) and the programs the
# format offer and the rights run.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane authors")
set(CPACK_PACKAGE_CONTACT "The Corvane authors <corvane@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exposes counterfeit and failing flash drives")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane lists the removable drives, shows what it learns of the one chosen and runs a\n"
    "destructive write-then-verify test over the whole drive, which names the probable real\n"
    "size of a drive that lies about its capacity. corvane-gui is the desktop window,\n"
    "corvane-cli the same engine from a terminal.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window sizes its captions to their text in Liberation Sans, so the font is a dependency.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fdisk, exfatprogs, pkexec | policykit-1, fonts-liberation")
# The package installs where the build was configured to install (the policy file names the
# program's full path): configure with -DCMAKE_INSTALL_PREFIX=/usr for a package.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
