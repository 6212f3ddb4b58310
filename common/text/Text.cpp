/*
 * Compares, searches, trims, validates, cuts and fills in text, and looks up values in INI-style
 * text, byte by byte and without a locale. Comparison and search share one ASCII case fold, so
 * they agree on which characters match. Cutting validates the whole text first, because only valid
 * UTF-8 lets it step back to a character's start. The INI lookup trims each line and name before
 * comparing. No state is kept between calls.
 */
#include "Text.h"

#include <algorithm>

namespace
{

char Lower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameChar(char x, char y)
{
    return Lower(x) == Lower(y);
}

} // namespace

std::string ToLower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(), Lower);
    return strText;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The size test must come first: std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameChar);
}

std::size_t FindNoCase(const std::string& strText, const std::string& strPart)
{
    const auto it =
        std::search(strText.begin(), strText.end(), strPart.begin(), strPart.end(), SameChar);
    // An empty part matches at begin(), which is also end() when the text is empty, hence the
    // extra test that keeps the result 0.
    return it == strText.end() && !strPart.empty() ? std::string::npos
                                                   : static_cast<std::size_t>(it - strText.begin());
}

std::string Trim(const std::string& strText)
{
    const auto nFirst = strText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos)
        return std::string();
    const auto nLast = strText.find_last_not_of(" \t\r\n");
    return strText.substr(nFirst, nLast - nFirst + 1);
}

bool IsUtf8(const std::string& strText)
{
    const auto* p = reinterpret_cast<const unsigned char*>(strText.data());
    const std::size_t n = strText.size();
    for (std::size_t i = 0; i < n;)
    {
        const unsigned c = p[i];
        std::size_t nLength = 0;
        // Only the second byte has narrower bounds: after E0 and F0 they exclude overlong forms,
        // after ED surrogates, after F4 values above U+10FFFF. ED A0 80 (U+D800) fails because A0
        // exceeds 9F.
        unsigned nMin = 0, nMax = 0xBF; // the bounds of the second byte
        if (c < 0x80)
            nLength = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            nLength = 2, nMin = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            nLength = 3, nMin = c == 0xE0 ? 0xA0 : 0x80, nMax = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            nLength = 4, nMin = c == 0xF0 ? 0x90 : 0x80, nMax = c == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        // Keeps the loop below inside the text when the last character is incomplete.
        if (nLength > n - i)
            return false;
        for (std::size_t k = 1; k < nLength; ++k)
        {
            const unsigned b = p[i + k];
            if (k == 1 ? (b < nMin || b > nMax) : (b & 0xC0) != 0x80)
                return false;
        }
        i += nLength;
    }
    return true;
}

std::size_t Utf8CutLength(const std::string& strText, std::size_t nMaxBytes)
{
    if (strText.size() <= nMaxBytes)
        return strText.size();
    std::size_t n = nMaxBytes;
    if (!IsUtf8(strText))
        return n;
    // The first byte left out is a continuation byte: its character starts further back.
    while (n > 0 && (static_cast<unsigned char>(strText[n]) & 0xC0) == 0x80)
        --n;
    // For 61 C3 A9 and a limit of 2, byte 2 is A9, so n steps back to 1 and C3 is left out too.
    return n;
}

std::string FormatText(const std::string& strFormat, std::initializer_list<std::string> values)
{
    std::string strText;
    std::size_t nFrom = 0;
    for (const std::string& strValue : values)
    {
        const std::size_t nAt = strFormat.find("%s", nFrom);
        // Surplus values are dropped.
        if (nAt == std::string::npos)
            break;
        strText.append(strFormat, nFrom, nAt - nFrom);
        strText += strValue;
        nFrom = nAt + 2;
    }
    strText.append(strFormat, nFrom, std::string::npos);
    return strText;
}

std::optional<std::string> FindIniValue(const std::string& strText, const std::string& strSection,
                                        const std::string& strKey, const SIniStyle& style)
{
    const auto same = [&style](const std::string& a, const std::string& b)
    { return style.bIgnoreCase ? EqualNoCase(a, b) : a == b; };
    bool bInSection = false;
    std::size_t nStart = 0;
    while (nStart < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = Trim(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
        if (strLine.empty() || strLine.front() == style.chComment)
            continue;
        if (strLine.front() == '[')
        {
            const auto nClose = strLine.find(']');
            // A header without ']' also ends the current section. A section that appears twice is
            // searched both times.
            bInSection = nClose != std::string::npos &&
                         same(Trim(strLine.substr(1, nClose - 1)), strSection);
            continue;
        }
        if (!bInSection)
            continue;
        const auto nEquals = strLine.find('=');
        // The first '=' splits the line, so "a = b=c" yields "b=c". An empty value returns an
        // empty string, not nullopt.
        if (nEquals != std::string::npos && same(Trim(strLine.substr(0, nEquals)), strKey))
            return Trim(strLine.substr(nEquals + 1));
    }
    return std::nullopt;
}
