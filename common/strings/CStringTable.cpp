/*
 * Keeps texts by number, fills them from tab-separated lines and looks them up, with an optional
 * second table in front. Parse cuts the text into lines, checks the number, resolves the escapes
 * and stores the entry; a bad line is reported and the rest is still read. Lookup asks the
 * override before its own map, and Get builds on Lookup.
 */
#include "CStringTable.h"

#include <set>

namespace
{

bool Unescape(std::string_view text, std::string& strOut)
{
    strOut.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            strOut += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none and
        // is an error.
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case 'n':
            strOut += '\n';
            break;
        case 'r':
            strOut += '\r';
            break;
        case 't':
            strOut += '\t';
            break;
        case '\\':
            strOut += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool CStringTable::Parse(std::string_view text, std::vector<std::string>* pErrors)
{
    bool bClean = true;
    auto fail = [&](std::size_t nLine, const std::string& strWhat)
    {
        bClean = false;
        if (pErrors)
            pErrors->push_back("line " + std::to_string(nLine) + ": " + strWhat);
    };
    std::set<unsigned> seen;
    std::size_t nLine = 0;
    while (!text.empty())
    {
        ++nLine;
        const std::size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        // A last line without a newline leaves nothing over, which ends the loop.
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t nTab = line.find('\t');
        if (nTab == std::string_view::npos)
        {
            fail(nLine, "no tab between number and text");
            continue;
        }
        const std::string_view number = line.substr(0, nTab);
        // Nine digits reach at most 999999999, which fits a 32-bit unsigned, so stoul cannot throw
        // and the cast loses nothing. The digit test also keeps out the signs and blanks that
        // stoul would accept.
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string_view::npos)
        {
            fail(nLine, std::string("\"").append(number) + "\" is not a string number");
            continue;
        }
        const unsigned nId = static_cast<unsigned>(std::stoul(std::string(number)));
        std::string strText;
        if (!Unescape(line.substr(nTab + 1), strText))
        {
            fail(nLine, "unknown escape (use \\n, \\r, \\t or \\\\)");
            continue;
        }
        // The map also knows numbers from an earlier Parse or Insert. The text stored first stays;
        // Insert, by contrast, replaces it.
        if (!seen.insert(nId).second || m_texts.count(nId))
        {
            fail(nLine, "string " + std::to_string(nId) + " is given twice");
            continue;
        }
        m_texts[nId] = std::move(strText);
    }
    return bClean;
}

void CStringTable::Insert(unsigned nId, std::string strText)
{
    m_texts[nId] = std::move(strText);
}

bool CStringTable::Lookup(unsigned nId, std::string& strText) const
{
    // The override may have an override of its own, so the chain must not form a circle, and each
    // table in it must live as long as it is searched.
    if (m_pOverride && m_pOverride->Lookup(nId, strText))
        return true;
    auto it = m_texts.find(nId);
    if (it == m_texts.end())
        return false;
    strText = it->second;
    return true;
}

std::string CStringTable::Get(unsigned nId) const
{
    std::string strText;
    Lookup(nId, strText);
    return strText;
}
