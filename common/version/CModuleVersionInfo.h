#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version of a program file: its product version in four parts, product name and comments.
// Our programs carry the version block compiled in (ZEPHRA_VERSION_BLOCK, once per program);
// Read finds it in any file by its marker.
class CModuleVersionInfo
{
public:
    std::uint16_t m_wMajor = 0, m_wMinor = 0, m_wThird = 0, m_wFourth = 0;
    std::string m_strProductName;
    std::string m_strComments;

    // Reads the block of the file at strPath or, when it is empty, of the running program.
    // False (everything zero or empty) when the file has none.
    bool Read(const std::string& strPath = std::string());
    bool ReadBytes(const std::vector<std::uint8_t>& bytes);
    bool ReadBytes(const std::uint8_t* pBytes, std::size_t nLength);

    // "%s V%d.%02d %s%s": name, major, minor, comments, and " build: BETA %d.%d " (third and
    // fourth part) when the third part is not 0.
    std::string GetVersionText() const;
    // The client's form: "%s V%d.%02d %s%s" with " build: %d.%d" (third and fourth part) when
    // the third part is not 0.
    std::string GetClientVersionText() const;

    // A version block as it stands in a program file (for our own programs and for tests).
    static std::vector<std::uint8_t> MakeBlock(const std::string& strProductName,
                                               const std::string& strVersion,
                                               const std::string& strComments);
};

// The version block of a program, kept in its file: the marker, then NUL-terminated key and
// value pairs, then an empty key. Define it once per program, in a file the program uses:
//   ZEPHRA_VERSION_BLOCK(kEngineVersionBlock, "Zephra Engine", "1.0.0.0", "");
#define ZEPHRA_VERSION_BLOCK(symbol, name, version, comments)                                      \
    extern const char symbol[];                                                                    \
    [[gnu::used]] const char symbol[] = "\x01ZPRVERSIONINFO\x01ProductName\0" name                 \
                                        "\0ProductVersion\0" version "\0Comments\0" comments "\0"
