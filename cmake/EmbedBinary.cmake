# Writes a C++ source that holds one file as a byte array, for resources that must live inside the binary.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<source> -DNAMESPACE=<ns> -DSYMBOL=<name> -P EmbedBinary.cmake
foreach(required INPUT OUTPUT NAMESPACE SYMBOL)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "EmbedBinary.cmake: ${required} is not set")
    endif()
endforeach()

file(SIZE "${INPUT}" byteCount)
file(READ "${INPUT}" hex HEX)
# 16 bytes per line keeps the generated source readable for the compiler's diagnostics.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 lineOfBytes)
string(REGEX REPLACE "(${lineOfBytes})" "\\1\n" bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"namespace ${NAMESPACE}\n{\n"
"static const unsigned char ${SYMBOL}_bytes[] = {\n${bytes}0x00 }; // trailing zero: never part of the size\n"
"extern const char* const ${SYMBOL};\n"
"extern const int ${SYMBOL}Size;\n"
"const char* const ${SYMBOL} = reinterpret_cast<const char*> (${SYMBOL}_bytes);\n"
"const int ${SYMBOL}Size = ${byteCount};\n"
"}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
