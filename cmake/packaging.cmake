# cpack -G DEB: a Debian package of what cmake --install installs.
set(CPACK_PACKAGE_NAME rrcdesign)
set(CPACK_PACKAGE_VENDOR "rrcdesign project")
set(CPACK_PACKAGE_CONTACT "rrcdesign maintainers <rrcdesign@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design of a square-root raised-cosine transmit filter")
set(CPACK_PACKAGE_DESCRIPTION
    "rrcdesign asks for a symbol rate, samples per symbol, a truncation limit and an
excess bandwidth factor, designs the Hamming-windowed square-root raised-cosine
pulse and writes its taps, its polyphase subfilters and its magnitude response
to three text files whose every byte is fixed. rrcplot draws the impulse and
magnitude responses and prints the design's figures.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# rrcplot needs Python with numpy and matplotlib. The program's own libraries
# (libc, libstdc++, libgcc) and their versions come from dpkg-shlibdeps, which
# needs the file utility too (packages dpkg-dev and file); without them the
# libraries are named without versions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-numpy, python3-matplotlib")
find_program(RRC_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(RRC_FILE_UTILITY file)
if(RRC_DPKG_SHLIBDEPS AND RRC_FILE_UTILITY)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
endif()
# The package carries the program without its debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
