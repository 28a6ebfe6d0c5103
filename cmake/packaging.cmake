# cpack -G DEB: a Debian package of what cmake --install installs.
set(CPACK_PACKAGE_NAME rrcdesign)
set(CPACK_PACKAGE_VENDOR "rrcdesign project")
# The project has no mail domain of its own yet: the address lies under the
# reserved top-level domain .invalid (RFC 2606), which no mail can reach and
# nobody else can own. Whoever publishes the package gives their own.
set(RRC_PACKAGE_MAINTAINER "rrcdesign developers <maintainers@rrcdesign.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${RRC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RRC_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design of a square-root raised-cosine transmit filter")
set(CPACK_PACKAGE_DESCRIPTION
    "rrcdesign asks for a symbol rate, samples per symbol, a truncation limit and an
excess bandwidth factor, designs the Hamming-windowed square-root raised-cosine
pulse and writes its taps, its polyphase subfilters and its magnitude response
to three text files whose every byte is fixed. rrcplot draws the impulse and
magnitude responses and prints the design's figures.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# rrcplot is a Python program; it draws with numpy and matplotlib, which only
# it needs, so they are recommended rather than required (without them it
# says which packages to install). The program's own libraries (libc,
# libstdc++, libgcc) and their versions come from dpkg-shlibdeps, which needs
# the file utility too (packages dpkg-dev and file); without them the
# libraries are named without versions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-numpy, python3-matplotlib")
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
