# Run by cpack after it has built the packages (CPACK_POST_BUILD_SCRIPTS):
# adds the Built-Using field to the program's package, which carries code of
# the C library linked into its static programs. CPack writes no such field
# itself. The package is taken apart with dpkg-deb, the field goes in before
# the description, and dpkg-deb builds it again under the same name; the
# files, their modes and their checksums are unchanged.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  if(NOT name MATCHES "^rrcdesign_")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/built-using)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_RRC_BUILT_USING}\nDescription:" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${package} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
