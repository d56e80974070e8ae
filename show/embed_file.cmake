# Writes a C++ source that holds a file's bytes as an array, so that klavctl carries the font
# and stays one file. Plain CMake, so that every build (the cross builds too) can run it.
#   cmake -DIN=FILE -DOUT=SOURCE -DNAME=kArray [-DNAMESPACE=show] -P embed_file.cmake
if(NOT NAMESPACE)
  set(NAMESPACE show)
endif()
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
# Sixteen bytes a line keep the source readable for an editor.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" body "${body}")
file(WRITE ${OUT}
  "// Generated from ${IN} by show/embed_file.cmake.\n"
  "#include <cstddef>\n\nnamespace ${NAMESPACE} {\n\n"
  "extern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n${body}};\n"
  "const std::size_t ${NAME}Size = ${size};\n\n}  // namespace ${NAMESPACE}\n")
