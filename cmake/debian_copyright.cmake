# The machine-readable Debian copyright file, made from LICENSE: the MIT
# licence, which Debian names "Expat", with its text as the licence
# paragraph's body (each line indented by one blank, an empty line as " .").
# Sets RRC_DEBIAN_COPYRIGHT to the file made in the build tree.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE rrc_license_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
set(rrc_holder "")
set(rrc_body "")
set(rrc_in_body FALSE)
foreach(line IN LISTS rrc_license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(rrc_holder "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(rrc_in_body TRUE)
  endif()
  if(rrc_in_body)
    if(line STREQUAL "")
      string(APPEND rrc_body " .\n")
    else()
      string(APPEND rrc_body " ${line}\n")
    endif()
  endif()
endforeach()
if(rrc_holder STREQUAL "" OR rrc_body STREQUAL "")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line or no \"Permission is hereby granted\" text")
endif()
set(RRC_DEBIAN_COPYRIGHT ${CMAKE_BINARY_DIR}/packaging/copyright)
file(WRITE ${RRC_DEBIAN_COPYRIGHT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${rrc_holder}
License: Expat
${rrc_body}")
