# `make package`: a Debian package of what cmake/Install.cmake installs,
# under /usr. Its dependencies are what dpkg-shlibdeps finds the program
# linked against, so they follow the libraries the build really uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME arccos-bench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The arccos-bench project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "validate and benchmark x87 inverse-cosine routines")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop tool that holds four inverse-cosine routines written as short x87\n"
  "instruction sequences in each of the x87 precisions (Single, Double and\n"
  "Extended), validates them against an 80-bit reference and times them.\n"
  "Validate All and Benchmark All also run unattended from the command line.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --sequence assembles and links with binutils' as and ld at run time, which
# dpkg-shlibdeps cannot see; SLEEF is one library the README compares with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS binutils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libsleef3)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
