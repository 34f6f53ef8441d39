# Writes a file's bytes as a C++ source that defines them as a std::string_view named NAME in
# namespace velk: cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=Name -P embed.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
     "namespace velk {\nnamespace {\nconstexpr char Bytes[] = {${bytes} 0};\n}\n"
     "extern const std::string_view ${NAME}(Bytes, sizeof Bytes - 1);\n}\n")
