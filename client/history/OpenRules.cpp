/*
 * Decides what a history item may open and words the question about a launch. CheckItemAddress
 * sorts an address into web, offline page or refused; a file: address needs a trusted item and an
 * offline folder that holds it, which ResolveInsideRoot tests by spelling and again after
 * following links. MakeLaunch turns an absolute path into a program with arguments or a document,
 * and LaunchQuestion spells that out through QuoteForDisplay. Nothing is kept between calls.
 */
#include "OpenRules.h"

#include "CHistoryItem.h"
#include "CUrlTable.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

bool IsAlpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The length of the scheme before ":" at the start of strText ("host:8080" is no scheme); 0 when
// there is none.
std::size_t SchemeLength(const std::string& strText)
{
    if (strText.empty() || !IsAlpha(strText[0]))
        return 0;
    std::size_t i = 1;
    while (i < strText.size() && (std::isalnum(static_cast<unsigned char>(strText[i])) ||
                                  strText[i] == '+' || strText[i] == '-' || strText[i] == '.'))
        ++i;
    if (i >= strText.size() || strText[i] != ':')
        return 0;
    std::size_t j = i + 1;
    while (j < strText.size() && std::isdigit(static_cast<unsigned char>(strText[j])))
        ++j;
    const bool bPort = j > i + 1 && (j == strText.size() || strText[j] == '/');
    return bPort ? 0 : i;
}

bool IsUnder(const fs::path& path, const fs::path& root)
{
    // Compares whole components, not text: seen from "/a", "/a/b" is "b" and inside, while "/ab"
    // is "../ab" and outside. The root itself gives "." and counts as inside.
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool PercentDecode(const std::string& strText, std::string& strDecoded)
{
    strDecoded.clear();
    for (std::size_t i = 0; i < strText.size(); ++i)
    {
        if (strText[i] != '%')
        {
            strDecoded += strText[i];
            continue;
        }
        // An escape cut short by the end fails the whole text. A full one such as "%2E" gives 2 *
        // 16 + 14 = 46, a dot.
        if (i + 2 >= strText.size())
            return false;
        const int nHigh = HexValue(strText[i + 1]);
        const int nLow = HexValue(strText[i + 2]);
        if (nHigh < 0 || nLow < 0)
            return false;
        strDecoded += static_cast<char>(nHigh * 16 + nLow);
        i += 2;
    }
    // A decoded %00 would end the path early in C file calls, so it fails here.
    return strDecoded.find('\0') == std::string::npos;
}

bool IsUnreserved(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

// Works byte by byte, so a "%", "#" or "?" in a file name becomes %25, %23 or %3F and cannot be
// read as an escape, fragment or query.
std::string PercentEncodePath(const std::string& strPath)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string strUrl;
    for (const char c : strPath)
    {
        if (IsUnreserved(c) || c == '/')
            strUrl += c;
        else
        {
            const auto by = static_cast<unsigned char>(c);
            strUrl += '%';
            strUrl += kHex[by >> 4];
            strUrl += kHex[by & 0xF];
        }
    }
    return strUrl;
}

// The path of a file: URL ("file:///p", "file://localhost/p", "file:/p"), still encoded, and its
// fragment. False for another host, a query, or a fragment beyond plain characters.
bool SplitFileUrl(const std::string& strUrl, std::string& strPath, std::string& strFragment)
{
    std::string strRest = strUrl.substr(5);
    if (strRest.compare(0, 2, "//") == 0)
    {
        const std::size_t nSlash = strRest.find('/', 2);
        if (nSlash == std::string::npos)
            return false;
        const std::string strHost = strRest.substr(2, nSlash - 2);
        if (!strHost.empty() && !EqualNoCase(strHost, "localhost"))
            return false;
        strRest = strRest.substr(nSlash);
    }
    if (strRest.empty() || strRest[0] != '/' || strRest.find('?') != std::string::npos)
        return false;
    const std::size_t nHash = strRest.find('#');
    strPath = strRest.substr(0, nHash);
    strFragment = nHash == std::string::npos ? std::string() : strRest.substr(nHash);
    // The fragment keeps its "#", which is skipped here. It later joins the opened address
    // unencoded, so only unreserved characters pass.
    return std::all_of(strFragment.begin() + (strFragment.empty() ? 0 : 1), strFragment.end(),
                       IsUnreserved);
}

// An executable regular file (a program), any other existing file (a document), or nothing.
enum class EFile
{
    Program,
    Document,
    Missing
};

EFile ClassifyFile(const std::string& strPath)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        return EFile::Missing;
    // Directories usually carry execute permission too, so only a regular file counts as a
    // program. stat follows links, so a link is judged by its target.
    if (S_ISREG(st.st_mode) && access(strPath.c_str(), X_OK) == 0)
        return EFile::Program;
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) ? EFile::Document : EFile::Missing;
}

} // namespace

bool IsWebAddressText(const std::string& strText)
{
    // These first characters mark local paths, which must not be completed as a host name.
    if (strText.empty() || strText[0] == '/' || strText[0] == '\\' || strText[0] == '~' ||
        strText[0] == '.')
        return false;
    const std::size_t nColon = SchemeLength(strText);
    if (nColon == 0)
    {
        // No scheme: completed with "http://" unless it holds ":/", which would stop that.
        return strText.find(":/") == std::string::npos;
    }
    const std::string strScheme = ToLower(strText.substr(0, nColon));
    return (strScheme == "http" || strScheme == "https" || strScheme == "ftp") &&
           strText.compare(nColon, 3, "://") == 0;
}

EAddress CheckItemAddress(const std::string& strUrl, bool bTrusted,
                          const std::vector<std::string>& offlineFolders, std::string& strOpen,
                          std::string& strReason)
{
    strOpen = strUrl;
    strReason.clear();
    if (IsWebAddressText(strUrl))
        return EAddress::Web;
    // The length test comes first, so the 4 characters compared are the whole scheme.
    if (SchemeLength(strUrl) != 4 || !EqualNoCase(strUrl.substr(0, 4), "file"))
    {
        strReason = kReasonScheme;
        return EAddress::Refused;
    }
    if (!bTrusted)
    {
        strReason = kReasonUntrusted;
        return EAddress::Refused;
    }
    std::string strEncoded, strFragment, strPath;
    // Decoding comes before the folder test, so "%2E%2E" is judged as "..".
    if (SplitFileUrl(strUrl, strEncoded, strFragment) && PercentDecode(strEncoded, strPath))
    {
        for (const std::string& strFolder : offlineFolders)
        {
            std::string strResolved;
            if (!strFolder.empty() && ResolveInsideRoot(strFolder, strPath, strResolved))
            {
                // Built from the resolved path, not the item's text, so what opens is what was
                // tested.
                strOpen = "file://" + PercentEncodePath(strResolved) + strFragment;
                return EAddress::OfflinePage;
            }
        }
    }
    strReason = kReasonNotOffline;
    return EAddress::Refused;
}

bool IsItemTrusted(const CHistoryItem& item, const CUrlTable* pTable)
{
    if (!pTable || !pTable->IsTrusted())
        return false;
    for (std::size_t i = 0; i < pTable->GetCount(); ++i)
    {
        const CUrlEntry& entry = *pTable->GetAt(i);
        // All four fields must match one entry, so an item whose target differs from the table's
        // is not trusted although its code is known. The title is not compared.
        if (entry.m_strCode == item.m_strKey && entry.m_nKind == item.m_nKind &&
            entry.m_strTarget == item.m_strTarget && entry.m_strExtra == item.m_strExtra)
            return true;
    }
    return false;
}

bool ResolveInsideRoot(const std::string& strRoot, const std::string& strPath,
                       std::string& strResolved)
{
    if (strRoot.empty() || strRoot[0] != '/' || strPath.find('\0') != std::string::npos)
        return false;
    std::string strSlashed = strPath;
    std::replace(strSlashed.begin(), strSlashed.end(), '\\', '/');
    const fs::path root = fs::path(strRoot).lexically_normal();
    // A relative path starts at the root, an absolute one stands as it is, and normalizing folds
    // the dots. With root "/a/pages", "../x" becomes "/a/x" and is refused below.
    const fs::path path =
        (strSlashed.empty() || strSlashed[0] != '/' ? root / strSlashed : fs::path(strSlashed))
            .lexically_normal();
    if (!IsUnder(path, root))
        return false;
    // What the links lead to must stay inside as well.
    std::error_code ec;
    // weakly_canonical accepts a path whose end does not exist, so success does not mean the file
    // is there. The root is resolved too, since it may itself be reached through a link.
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec)
        return false;
    const fs::path realPath = fs::weakly_canonical(path, ec);
    if (ec || !IsUnder(realPath, realRoot))
        return false;
    strResolved = path.string();
    return true;
}

bool MakeLaunch(const std::string& strFile, std::vector<std::string> args, SLaunch& launch,
                std::string& strReason)
{
    strReason.clear();
    if (strFile.empty() || strFile[0] != '/')
    {
        strReason = kReasonNotAbsolute;
        return false;
    }
    const EFile eFile = ClassifyFile(strFile);
    // False with an empty reason means not found; launch is left untouched on either failure.
    if (eFile == EFile::Missing)
        return false;
    launch.bProgram = eFile == EFile::Program;
    launch.strFile = strFile;
    launch.args = launch.bProgram ? std::move(args) : std::vector<std::string>();
    const std::size_t nSlash = strFile.rfind('/');
    // "/x" has its only slash at 0, where substr would give an empty directory.
    launch.strDirectory = nSlash == 0 ? std::string("/") : strFile.substr(0, nSlash);
    return true;
}

std::string QuoteForDisplay(const std::string& strText)
{
    static const char* const kHex = "0123456789abcdef";
    std::string strShown = "\"";
    for (std::size_t i = 0; i < strText.size(); ++i)
    {
        const auto by = static_cast<unsigned char>(strText[i]);
        // U+202A..U+202E and U+2066..U+2069 reorder what follows on the screen.
        if (by == 0xE2 && i + 2 < strText.size())
        {
            const auto by1 = static_cast<unsigned char>(strText[i + 1]);
            const auto by2 = static_cast<unsigned char>(strText[i + 2]);
            if ((by1 == 0x80 && by2 >= 0xAA && by2 <= 0xAE) ||
                (by1 == 0x81 && by2 >= 0xA6 && by2 <= 0xA9))
            {
                strShown += by1 == 0x80 ? "\\u202" : "\\u206";
                strShown += kHex[by2 & 0xF];
                i += 2;
                continue;
            }
        }
        if (by == '"' || by == '\\')
        {
            strShown += '\\';
            strShown += static_cast<char>(by);
        }
        else if (by == '\n')
            strShown += "\\n";
        else if (by == '\r')
            strShown += "\\r";
        else if (by == '\t')
            strShown += "\\t";
        else if (by < 0x20 || by == 0x7F)
        {
            strShown += "\\x";
            strShown += kHex[by >> 4];
            strShown += kHex[by & 0xF];
        }
        else
            strShown += static_cast<char>(by);
    }
    return strShown + "\"";
}

std::string LaunchQuestion(const SLaunch& launch, const std::string& strPublisher)
{
    std::string strText = "The datafile signed by " + QuoteForDisplay(strPublisher);
    if (launch.bProgram)
    {
        strText += " asks to start this program:\r\n\r\n" + QuoteForDisplay(launch.strFile);
        if (launch.args.empty())
            strText += "\r\n(no arguments)";
        else
        {
            strText += "\r\nwith the arguments:";
            // One quoted argument a line shows where each begins and ends; line breaks inside are
            // escaped, so one argument cannot look like two.
            for (const std::string& strArg : launch.args)
                strText += "\r\n" + QuoteForDisplay(strArg);
        }
        strText += "\r\n\r\nStart it? Yes is remembered for this program with exactly these "
                   "arguments.";
    }
    else
    {
        strText += " asks to open this file:\r\n\r\n" + QuoteForDisplay(launch.strFile) +
                   "\r\n\r\nOpen it? Yes is remembered for this file.";
    }
    return strText;
}
