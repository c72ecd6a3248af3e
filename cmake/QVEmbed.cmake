# qv_embed(<target> <symbol-prefix> <file>...)
# Adds to <target> a generated source holding each file as a byte array:
#   extern const unsigned char <prefix>_<name>[]; extern const size_t <prefix>_<name>_size;
# where <name> is the file name with every non-alphanumeric character replaced by "_".
function(qv_embed target prefix)
  foreach(file ${ARGN})
    get_filename_component(abs "${file}" ABSOLUTE)
    get_filename_component(fname "${file}" NAME)
    string(MAKE_C_IDENTIFIER "${prefix}_${fname}" sym)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${sym}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${sym}
              -P ${PROJECT_SOURCE_DIR}/cmake/QVEmbedFile.cmake
      DEPENDS "${abs}" ${PROJECT_SOURCE_DIR}/cmake/QVEmbedFile.cmake
      COMMENT "Embedding ${fname}"
      VERBATIM)
    target_sources(${target} PRIVATE "${out}")
  endforeach()
endfunction()
