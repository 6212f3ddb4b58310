# cmake -DIN=strings.txt -DOUT=file.cpp -DFUNCTION=name -P GenerateStringTable.cmake
# Writes a C++ file whose function returns the bytes of IN; the table is parsed at run time.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; edit that file instead.
#include <string_view>

namespace
{
const unsigned char kText[] = {
    ${bytes}0x00};
} // namespace

std::string_view ${FUNCTION}()
{
    return std::string_view(reinterpret_cast<const char*>(kText), sizeof kText - 1);
}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
