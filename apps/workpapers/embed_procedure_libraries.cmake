# Writes the eight built-in procedure libraries as byte arrays, in the order
# of the statement kinds, each closed by a zero byte that is not part of it.
# Run as a build step:
#   cmake -DROOT=<folder of the texts> -DOUT=<file> -DNAMES=<a|b|...> -P embed_procedure_libraries.cmake
string(REPLACE "|" ";" names "${NAMES}")
set(body "// Generated from the built-in procedure libraries; do not edit.\n")
set(index 0)
foreach(name IN LISTS names)
  file(READ "${ROOT}/${name}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "static constexpr unsigned char kProcedureLibrary${index}[] = {${bytes}0};\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.new" "${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
