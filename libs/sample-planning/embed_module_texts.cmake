# Writes the method disclosure's two module texts as byte arrays. Each text
# is its module's files in the order given (sorted paths), each preceded by
# the line "// ==== <path> ====". Run as a build step:
#   cmake -DROOT=<library folder> -DOUT=<file> -DMUS=<a|b> -DSAMPLING=<a|b> -P embed_module_texts.cmake
function(module_bytes files out_var)
  string(REPLACE "|" ";" files "${files}")
  set(hex "")
  foreach(rel IN LISTS files)
    string(HEX "// ==== ${rel} ====\n" header)
    file(READ "${ROOT}/${rel}" body HEX)
    string(APPEND hex "${header}${body}")
  endforeach()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()
module_bytes("${MUS}" mus_bytes)
module_bytes("${SAMPLING}" sampling_bytes)
file(WRITE "${OUT}.new"
  "// Generated from the module sources; do not edit.\n"
  "static constexpr unsigned char kMusModuleText[] = {${mus_bytes}0};\n"
  "static constexpr unsigned char kSamplingModuleText[] = {${sampling_bytes}0};\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
