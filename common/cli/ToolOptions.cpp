/*
 * Walks a tool's arguments with a single index and parses bounded numbers. Next() classifies the
 * argument at the index and splits off an inline value; TakeValue and TakeRest then move the same
 * index forward, so what they use up is not seen by the next Next().
 */
#include "ToolOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CToolOptions::CToolOptions(int argc, char** argv)
    : m_args(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                      : std::vector<std::string>())
{
}

CToolOptions::CToolOptions(std::vector<std::string> args) : m_args(std::move(args)) {}

bool CToolOptions::Next()
{
    for (;;)
    {
        // The index starts at the largest std::size_t, so the first increment wraps to 0.
        ++m_nIndex;
        if (m_nIndex >= m_args.size())
        {
            // Held at the end so that further calls keep returning false.
            m_nIndex = m_args.size();
            return false;
        }
        const std::string& strArg = m_args[m_nIndex];
        if (!m_bOptionsDone && strArg == "--")
        {
            m_bOptionsDone = true;
            continue;
        }
        m_bOption = !m_bOptionsDone && strArg.size() > 1 && strArg[0] == '-';
        m_bInline = false;
        m_strName = strArg;
        m_strInline.clear();
        if (m_bOption && strArg.rfind("--", 0) == 0)
        {
            // Only long options are split: "--rate=8000" gives "--rate" and "8000", while
            // "-r=8000" stays whole as the name.
            const std::size_t nEquals = strArg.find('=');
            if (nEquals != std::string::npos)
            {
                m_strName = strArg.substr(0, nEquals);
                m_strInline = strArg.substr(nEquals + 1);
                m_bInline = true;
            }
        }
        return true;
    }
}

bool CToolOptions::Is(const char* pszName, const char* pszOtherName) const
{
    return m_bOption && (m_strName == pszName || (pszOtherName && m_strName == pszOtherName));
}

bool CToolOptions::TakeValue(std::string& strValue)
{
    if (m_bInline)
    {
        strValue = m_strInline;
        return true;
    }
    if (m_nIndex + 1 >= m_args.size())
        return false;
    // The next argument is taken even if it begins with "-", so "--rate -5" works. Name() still
    // gives the option, but Arg() now gives the value.
    strValue = m_args[++m_nIndex];
    return true;
}

std::vector<std::string> CToolOptions::TakeRest()
{
    std::vector<std::string> rest;
    if (m_nIndex + 1 < m_args.size())
        rest.assign(m_args.begin() + static_cast<std::ptrdiff_t>(m_nIndex) + 1, m_args.end());
    m_nIndex = m_args.size();
    return rest;
}

bool ParseWholeNumber(const std::string& strText, long long nMin, long long nMax, long long& nOut)
{
    // strtoll reports overflow through errno but never clears it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(strText.c_str(), &pEnd, 10);
    if (errno != 0 || pEnd == strText.c_str() || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nOut = n;
    return true;
}

bool ParseNumber(const std::string& strText, double dMin, double dMax, double& dOut)
{
    errno = 0;
    char* pEnd = nullptr;
    const double d = std::strtod(strText.c_str(), &pEnd);
    // "nan" needs the isfinite test, because both range comparisons are false for it.
    if (errno != 0 || pEnd == strText.c_str() || *pEnd != '\0' || !std::isfinite(d) || d < dMin ||
        d > dMax)
        return false;
    dOut = d;
    return true;
}

int UsageError(const char* pszTool, const std::string& strMessage, const char* pszUsage)
{
    std::fprintf(stderr, "%s: %s\n%s", pszTool, strMessage.c_str(), pszUsage);
    return 2;
}

bool IsHelpArgument(const char* pszArg)
{
    return pszArg && (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0);
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        // "--" has no meaning here: a "--help" after it counts too.
        if (IsHelpArgument(argv[i]))
            return true;
    }
    return false;
}

int PrintUsage(const std::string& strUsage)
{
    // fwrite may only fill the buffer, so a failed write can first show in fflush.
    if (std::fwrite(strUsage.data(), 1, strUsage.size(), stdout) != strUsage.size() ||
        std::fflush(stdout) != 0)
    {
        std::fprintf(stderr, "cannot write the usage: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
