# cpack -G DEB: Debian packages of what cmake --install installs, one per
# component: rrcdesign (the component "program": the programs, their manual
# pages and documents) and, when the module is built, python3-rrcdesign
# (the component "python"), so that the program's package keeps numpy a
# recommendation.
set(CPACK_PACKAGE_NAME rrcdesign)
set(CPACK_PACKAGE_VENDOR "rrcdesign project")
# The project has no mail domain of its own yet: the address lies under the
# reserved top-level domain .invalid (RFC 2606), which no mail can reach and
# nobody else can own. Whoever publishes the package gives their own.
set(RRC_PACKAGE_MAINTAINER "rrcdesign developers <maintainers@rrcdesign.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${RRC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RRC_PACKAGE_MAINTAINER}")
# Each package's Description: its synopsis on the first line, then its text.
# cpack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before every component's
# description (the Python module's too) unless it is cpack's own default,
# "<project> built using CMake", which it leaves out: so it is that.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(RRC_PACKAGE_SUMMARY "design of a square-root raised-cosine transmit filter")
set(RRC_PACKAGE_DESCRIPTION
    "rrcdesign asks for a symbol rate, samples per symbol, a truncation limit and an
excess bandwidth factor, designs the Hamming-windowed square-root raised-cosine
pulse and writes its taps, its polyphase subfilters and its magnitude response
to three text files whose every byte is fixed. rrc does the same from a
command line for scripts, prints the design's figures, sweeps them over many
designs and exports the taps in full precision or fixed point for C, FPGA
tools and numpy. rrcplot draws the impulse and magnitude responses.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# rrcplot is a Python program; it draws with numpy and matplotlib, which only
# it needs, so they are recommended rather than required (without them it
# says which packages to install). The programs' own shared libraries (none
# where they are linked as one static image, see RRC_PROGRAM_LINK_OPTIONS)
# and their versions come from dpkg-shlibdeps, which needs the file utility
# too (packages dpkg-dev and file); without them the libraries are named
# without versions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-numpy, python3-matplotlib")
find_program(RRC_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(RRC_FILE_UTILITY file)
if(RRC_DPKG_SHLIBDEPS AND RRC_FILE_UTILITY)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(NOT RRC_PROGRAM_LINK_OPTIONS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
  endif()
endif()
# Programs linked as one static image carry the C library's code, whose
# licence (LGPL) wants its source at hand: Debian names the exact source
# version in Built-Using (policy 7.8), added by cmake/built_using.cmake.
# lintian takes a static position-independent program for a shared library
# without the libraries it needs; the override names the programs.
if(RRC_PROGRAM_LINK_OPTIONS)
  find_program(RRC_DPKG_QUERY dpkg-query)
  find_program(RRC_DPKG_DEB dpkg-deb)
  if(RRC_DPKG_QUERY AND RRC_DPKG_DEB)
    execute_process(COMMAND ${RRC_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" libc6-dev
                    OUTPUT_VARIABLE CPACK_RRC_BUILT_USING RESULT_VARIABLE rrc_query_status ERROR_QUIET)
    if(rrc_query_status EQUAL 0 AND CPACK_RRC_BUILT_USING MATCHES "^glibc ")
      set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/built_using.cmake)
    endif()
  endif()
  set(rrc_overrides "# Static position-independent executables: they need no shared library.\n")
  foreach(program rrcdesign rrc)
    if(TARGET ${program})
      string(APPEND rrc_overrides "rrcdesign: shared-library-lacks-prerequisites [usr/bin/${program}]\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/lintian/rrcdesign "${rrc_overrides}")
  install(FILES ${CMAKE_BINARY_DIR}/lintian/rrcdesign DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()
# The package carries the program without its debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME rrcdesign)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${RRC_PACKAGE_SUMMARY}\n${RRC_PACKAGE_DESCRIPTION}")
if(TARGET rrcdesign_core)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-rrcdesign)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${RRC_PYTHON_PACKAGE_DEPENDS}")
  # Only Design.plot() draws.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-matplotlib")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "square-root raised-cosine filter design for Python (import rrcdesign)
The rrcdesign filter design as a Python module: the taps, the polyphase
array, the response and the figures as numpy arrays and dicts, bit for bit
the numbers of the rrcdesign and rrc programs' files on every machine; the
taps quantised and exported as rrc export writes them; sweeps computed on
threads.")
endif()
include(CPack)
