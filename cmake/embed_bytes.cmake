# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=Name -DHEADER=dir/name.h -P embed_bytes.cmake
# Writes FILE's bytes as a C++ array `Name` with its size `NameBytes`, declared in HEADER.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${source}. Do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "const uint8_t ${NAME}[] = {\n${bytes}\n};\n"
  "const size_t ${NAME}Bytes = sizeof ${NAME};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
