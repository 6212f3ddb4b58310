/*
 * Holds the process-wide shell pointer, through which callers reach either an installed shell or
 * the real one, and splits parameter texts with a small quote-aware scanner.
 */
#include "Shell.h"

#include "CPosixShell.h"

namespace zephra::platform
{

namespace
{
IShell* g_pShell = nullptr;

IShell& RealShell()
{
    // Built on the first call that finds no shell installed.
    static CPosixShell s_shell;
    return s_shell;
}
} // namespace

IShell& Shell()
{
    return g_pShell ? *g_pShell : RealShell();
}

void SetShell(IShell* pShell)
{
    g_pShell = pShell;
}

// The old pointer is saved before the body replaces it, so nested scopes unwind correctly in
// reverse order.
CScopedShell::CScopedShell(IShell* pShell) : m_pPrevious(g_pShell)
{
    g_pShell = pShell;
}

CScopedShell::~CScopedShell()
{
    g_pShell = m_pPrevious;
}

std::vector<std::string> SplitCommandLine(const std::string& strText)
{
    std::vector<std::string> args;
    std::string strArg;
    bool bInArg = false;
    bool bQuoted = false;
    for (size_t i = 0; i < strText.size(); ++i)
    {
        const char c = strText[i];
        if (bQuoted)
        {
            if (c == '"')
            {
                // The text a "b ""c""" gives two arguments: a and b "c".
                if (i + 1 < strText.size() && strText[i + 1] == '"')
                {
                    strArg += '"';
                    ++i;
                }
                else
                    bQuoted = false;
            }
            else
                strArg += c;
        }
        else if (c == ' ' || c == '\t')
        {
            if (bInArg)
            {
                args.push_back(strArg);
                strArg.clear();
                bInArg = false;
            }
        }
        else if (c == '"')
        {
            bQuoted = true;
            // Set at the quote itself, so "" alone yields an empty argument.
            bInArg = true;
        }
        else
        {
            strArg += c;
            bInArg = true;
        }
    }
    // An unclosed quote still delivers what was collected.
    if (bInArg)
        args.push_back(strArg);
    return args;
}

} // namespace zephra::platform
