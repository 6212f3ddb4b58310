#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The version of a program file: its product version in four parts, product name and comments.
// Our programs carry the version block compiled in; Read finds it in any file by its marker.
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

    // "%s V%d.%02d %s%s": name, major, minor, comments, and " build: BETA %d.%d " (third and
    // fourth part) when the third part is not 0.
    std::string GetVersionText() const;

    // A version block as it stands in a program file (for our own programs and for tests).
    static std::vector<std::uint8_t> MakeBlock(const std::string& strProductName,
                                               const std::string& strVersion,
                                               const std::string& strComments);
};
