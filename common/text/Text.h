#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

// Small text helpers the programs share. Case is ASCII case: names, keys and file names are
// compared without regard to it, the bytes beyond ASCII stay as they are.

// The text with A-Z made a-z.
std::string ToLower(std::string strText);
bool EqualNoCase(const std::string& a, const std::string& b);
// Where strPart first stands in strText without regard to case; npos when nowhere (0 for an
// empty part).
std::size_t FindNoCase(const std::string& strText, const std::string& strPart);
// The text without the blanks, tabs and line ends at its two ends.
std::string Trim(const std::string& strText);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool IsUtf8(const std::string& strText);
// How many leading bytes of strText fit into nMaxBytes without cutting a character: a text that
// is UTF-8 is cut before the first character that does not fit whole; any other text (shown as
// Windows-1252, one byte a character) at nMaxBytes.
std::size_t Utf8CutLength(const std::string& strText, std::size_t nMaxBytes);

// The format with each "%s" in turn replaced by the next value, as it stands (a "%s" inside a
// value is not replaced again); a "%s" without a value stays.
std::string FormatText(const std::string& strFormat, std::initializer_list<std::string> values);

// How an INI-style text is read: the character that begins a comment line, and whether section
// and key names are compared without regard to case (Windows profiles) or exactly (desktop
// entries).
struct SIniStyle
{
    char chComment = ';';
    bool bIgnoreCase = true;
};

// The value of strKey in section strSection of an INI-style text ("[section]", "key = value"),
// trimmed; nothing when the section or the key is absent. The first match wins.
std::optional<std::string> FindIniValue(const std::string& strText, const std::string& strSection,
                                        const std::string& strKey,
                                        const SIniStyle& style = SIniStyle());
