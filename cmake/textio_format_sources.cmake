# The record formatting of textio/: digits, fields, number conversion and
# the record writers, with no unit and no system call. Named once for the
# native build and the WebAssembly build (web/CMakeLists.txt).
get_filename_component(RRC_TEXTIO_DIR ${CMAKE_CURRENT_LIST_DIR}/../textio ABSOLUTE)
set(TEXTIO_FORMAT_SOURCES digit_generator edit_fields list_fields format_programs text_to_number
    record_writer list_records format_records record_buffer)
list(TRANSFORM TEXTIO_FORMAT_SOURCES PREPEND ${RRC_TEXTIO_DIR}/)
list(TRANSFORM TEXTIO_FORMAT_SOURCES APPEND .cpp)
