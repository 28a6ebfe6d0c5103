# The sources of the record formatting (textio/format/), named once for the
# native build and the WebAssembly build (web/CMakeLists.txt).
get_filename_component(RRC_TEXTIO_FORMAT_DIR ${CMAKE_CURRENT_LIST_DIR}/../textio/format ABSOLUTE)
file(GLOB TEXTIO_FORMAT_SOURCES CONFIGURE_DEPENDS ${RRC_TEXTIO_FORMAT_DIR}/*.cpp)
