/*
 * Keeps the list of known browsers and shows an address in the selected one. Construction fills
 * m_entries from the registry and then selects an entry, to which m_pCurrent points. OpenUrl picks
 * the route from that entry's effective kind: a DDE conversation, automation, the America Online
 * route, a started process or the desktop's opener. The DDE routes share m_pConv, which also marks
 * a request in progress, so each of them has to release it before the next address is accepted.
 * When no DDE server answers, the browser's program is started with the address instead.
 */
#include "CBrowserList.h"

#include "BrowserRegistry.h"
#include "BrowserStrings.h"
#include "Text.h"

#include "automation/Automation.h"
#include "diagnostics/Diagnostics.h"
#include "messages/MessageService.h"
#include "shell/Shell.h"

#include <algorithm>
#include <filesystem>

using namespace zephra::platform;

namespace
{

constexpr const char* kTopicOpenUrl = "WWW_OpenURL";
constexpr const char* kTopicActivate = "WWW_Activate";
constexpr const char* kActivateItem = "0xFFFFFFFF,0x0";
constexpr unsigned long kReplyBufferSize = 512;
constexpr int kDispIdNavigate = 104;
} // namespace

const char* GetBrowserKindName(std::int32_t nKind)
{
    switch (nKind)
    {
    case BROWSER_IE:
        return "Microsoft Internet Explorer";
    case BROWSER_NETSCAPE:
        return "Netscape Navigator";
    case BROWSER_AOL:
        return "America Online";
    case BROWSER_MOSAIC:
        return "Mosaic";
    case BROWSER_OPERA:
        return "Opera";
    case BROWSER_OTHER:
        return "Other browser";
    case BROWSER_NONE:
        return "None";
    case BROWSER_DEFAULT:
        return "Default system browser";
    default:
        return "";
    }
}

CBrowserList::CBrowserList(const SBrowserEnvironment& env) : m_aol(env), m_env(env)
{
    // The DDE server is created first because the conversations are built on m_client.
    m_client.Create("ZPR 1.0", 0, nullptr);
    DetectBrowsers();
}

CBrowserList::~CBrowserList()
{
    // The conversation refers to m_client, so it is released before the server shuts down.
    if (m_pConv)
        m_pConv->Release();
    m_pConv = nullptr;
    m_client.Shutdown();
}

bool CBrowserList::FileExists(const std::string& strPath) const
{
    if (m_env.fileExists)
        return m_env.fileExists(strPath);
    // With an error code the check reports an unreadable path as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(strPath, ec);
}

bool CBrowserList::ReadRegString(ERegRoot nRoot, const std::string& strSubKey,
                                 const char* pszValueName, std::string& strOut)
{
    // The leading :: is needed: inside the class the plain name finds this member and hides the
    // shared function.
    return ::ReadRegString(m_env.pRegistry ? *m_env.pRegistry : Registry(), nRoot, strSubKey,
                           pszValueName, strOut);
}

// The whole path is searched, directories included, and the first match wins: an opera.exe below a
// "Netscape" directory counts as Netscape. "explore" matches iexplore.exe, and "aol.exe" also
// matches waol.exe. A path such as /usr/bin/firefox gives BROWSER_OTHER.
std::int32_t CBrowserList::ClassifyPath(const std::string& strPath)
{
    const std::string strLower = ToLower(strPath);
    if (strLower.find("netscape") != std::string::npos)
        return BROWSER_NETSCAPE;
    if (strLower.find("explore") != std::string::npos)
        return BROWSER_IE;
    if (strLower.find("opera") != std::string::npos)
        return BROWSER_OPERA;
    if (strLower.find("mosaic") != std::string::npos)
        return BROWSER_MOSAIC;
    if (strLower.find("aol.exe") != std::string::npos)
        return BROWSER_AOL;
    return BROWSER_OTHER;
}

// The three entries without a program go in first, so SelectKind can find them whatever the
// registry holds. A detected browser adds one entry, from the first of its sources that answers.
void CBrowserList::DetectBrowsers()
{
    m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_NONE, ""));
    m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_DEFAULT, ""));
    m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_OTHER, ""));

    std::string strValue;
    std::string strPath;
    bool bFound = false;

    // Netscape Navigator: its automation server's program, else its install directories.
    if (ReadRegString(HKEY_CLASSES_ROOT, "Netscape.Network.1\\CLSID", nullptr, strValue) &&
        ReadRegString(HKEY_CLASSES_ROOT, "CLSID\\" + strValue + "\\LocalServer32", nullptr,
                      strPath))
    {
        strPath = NormalizeExePath(strPath);
        bFound = true;
    }
    // This source counts only if the program file exists; the other two Netscape sources are taken
    // without that check.
    if (!bFound &&
        ReadRegString(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main",
                      "Install Directory", strValue) &&
        FileExists(strValue + "\\program\\netscape.exe"))
    {
        strPath = strValue + "\\program\\netscape.exe";
        bFound = true;
    }
    // The version read first names the next key: "4.0" leads to "...\Netscape Navigator\4.0\Main".
    // strPath receives a directory there, to which the program is added below.
    if (!bFound &&
        ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator",
                      "CurrentVersion", strValue) &&
        ReadRegString(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Netscape\\Netscape Navigator\\" + strValue + "\\Main",
                      "Install Directory", strPath))
    {
        strPath += "\\program\\netscape.exe";
        bFound = true;
    }
    if (bFound)
        m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_NETSCAPE, strPath));

    // Internet Explorer.
    bFound = false;
    // A stale App Paths value whose file is gone is passed over, and the automation server's
    // registration is tried next.
    if (ReadRegString(HKEY_LOCAL_MACHINE,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                      nullptr, strValue) &&
        FileExists(NormalizeExePath(strValue)))
    {
        strPath = NormalizeExePath(strValue);
        bFound = true;
    }
    if (!bFound &&
        ReadRegString(HKEY_CLASSES_ROOT, "InternetExplorer.Application.1\\CLSID", nullptr,
                      strValue) &&
        ReadRegString(HKEY_CLASSES_ROOT, "CLSID\\" + strValue + "\\LocalServer32", nullptr,
                      strPath))
    {
        strPath = NormalizeExePath(strPath);
        bFound = true;
    }
    if (bFound)
        m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_IE, strPath));

    // The program may be empty here, since America Online can count as installed without a program
    // file being found.
    if (m_aol.m_bInstalled)
        m_entries.push_back(std::make_unique<CBrowserEntry>(BROWSER_AOL, m_aol.m_strProgram));

    if (ReadRegString(HKEY_CLASSES_ROOT, "Opera.HTML\\shell\\open\\command", nullptr, strValue))
        m_entries.push_back(
            std::make_unique<CBrowserEntry>(BROWSER_OPERA, NormalizeExePath(strValue)));

    // Selection comes last because it searches the entries added above.
    SelectBrowser("", BROWSER_AUTO);
}

// Looks up the program for .htm or .html files, then the one for http, then the desktop's default
// browser. The extension's value names the next key: "Opera.HTML" leads to
// "Opera.HTML\shell\open\command". An empty result makes SelectBrowser choose BROWSER_DEFAULT.
std::string CBrowserList::GetDefaultBrowserCommand()
{
    std::string strType;
    std::string strCommand;
    if (ReadRegString(HKEY_CLASSES_ROOT, ".htm", nullptr, strType) ||
        ReadRegString(HKEY_CLASSES_ROOT, ".html", nullptr, strType))
    {
        if (!ReadRegString(HKEY_CLASSES_ROOT, strType + "\\shell\\open\\command", nullptr,
                           strCommand))
            strCommand.clear();
    }
    if (strCommand.empty() &&
        !ReadRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr, strCommand))
        strCommand.clear();
    if (!strCommand.empty())
        return NormalizeExePath(strCommand);

    // No registry: the desktop's own default browser. Its program path is already clean; an
    // entry whose command line we do not run leaves it empty, so that the desktop's opener
    // shows the pages.
    m_desktopBrowser = CDesktopDefaultBrowser(m_env.queryDefaultBrowserId).Find();
    if (m_desktopBrowser && m_desktopBrowser->strPath.empty())
        qCInfo(lcBrowser, "the default browser %s is left to the desktop's opener: its Exec has %s",
               m_desktopBrowser->strDesktopId.c_str(), m_desktopBrowser->strRefusal.c_str());
    return m_desktopBrowser ? m_desktopBrowser->strPath : std::string();
}

// Selects the first entry of the kind; without one, m_pCurrent stays as it was. The pointer is
// borrowed from a unique_ptr in m_entries, so it remains valid when the list grows.
bool CBrowserList::SelectKind(std::int32_t nKind)
{
    for (const auto& pEntry : m_entries)
    {
        if (pEntry->m_nKind == nKind)
        {
            m_pCurrent = pEntry.get();
            return true;
        }
    }
    return false;
}

// BROWSER_AUTO is first turned into a real kind and path: America Online if installed, else the
// default browser. A default of /usr/bin/firefox becomes BROWSER_OTHER and its path goes into the
// existing entry.
void CBrowserList::SelectBrowser(const std::string& strPathIn, std::int32_t nKindIn)
{
    std::string strPath = strPathIn;
    std::int32_t nKind = nKindIn;
    if (nKind == BROWSER_AUTO)
    {
        if (m_aol.m_bInstalled)
        {
            nKind = BROWSER_AOL;
            strPath = m_aol.m_strProgram;
        }
        else
        {
            strPath = GetDefaultBrowserCommand();
            // Without any default browser the desktop's opener still shows pages.
            nKind = !strPath.empty() ? ClassifyPath(strPath) : BROWSER_DEFAULT;
        }
    }

    // Only "Other browser" takes over the given path; an entry of another kind keeps the program
    // it was created with.
    if (SelectKind(nKind) && nKind == BROWSER_OTHER && !strPath.empty())
        m_pCurrent->m_strPath = strPath;

    // Reached with no selection at all, such as when the default browser is an Opera that
    // detection did not list; it then gets an entry of its own. If something was already selected,
    // an unlisted kind leaves that selection in force.
    if (!m_pCurrent)
    {
        if (!strPath.empty())
        {
            m_entries.push_back(std::make_unique<CBrowserEntry>(nKind, strPath));
            m_pCurrent = m_entries.back().get();
        }
        else
            SelectKind(BROWSER_DEFAULT);
    }
}

bool CBrowserList::GetCurrentBrowser(std::int32_t& nKind, std::string& strPath) const
{
    if (!m_pCurrent)
        return false;
    nKind = m_pCurrent->m_nKind;
    strPath = m_pCurrent->m_strPath;
    return true;
}

// BROWSER_DEFAULT stands for the current entry's kind here. The result is empty for kinds without
// a DDE service, including a current entry that is itself BROWSER_DEFAULT.
std::string CBrowserList::GetDdeServiceName(std::int32_t nKind) const
{
    if (nKind == BROWSER_DEFAULT && m_pCurrent)
        nKind = m_pCurrent->m_nKind;
    switch (nKind)
    {
    case BROWSER_IE:
        return "IExplore";
    case BROWSER_NETSCAPE:
        return "NETSCAPE";
    case BROWSER_MOSAIC:
        return "Mosaic";
    case BROWSER_OPERA:
        return "OPERA";
    default:
        return "";
    }
}

bool CBrowserList::UseSameWindow() const
{
    if (!m_env.useSameWindow)
        return false;
    const std::optional<bool> bSame = m_env.useSameWindow();
    return bSame.value_or(false);
}

// An "Other browser" is treated by what its path looks like, so one that points to an Opera
// program takes the DDE route. An empty path remains BROWSER_OTHER, and -1 means that nothing is
// selected.
std::int32_t CBrowserList::EffectiveKind() const
{
    if (!m_pCurrent)
        return -1;
    return m_pCurrent->m_nKind == BROWSER_OTHER ? ClassifyPath(m_pCurrent->m_strPath)
                                                : m_pCurrent->m_nKind;
}

// Builds the argument list for starting a browser; an empty list means that nothing may be
// started, which both callers report as failure.
std::vector<std::string> CBrowserList::BrowserArgv(const std::string& strPath,
                                                   const std::string& strUrl) const
{
    // A text that starts with "-" would reach the browser as an option, not as an address.
    if (!strUrl.empty() && strUrl[0] == '-')
        return {};
    // The desktop's default browser is started by its own Exec line, but only while the path is
    // still the one found there.
    if (m_desktopBrowser && !strPath.empty() && strPath == m_desktopBrowser->strPath)
        return CDesktopDefaultBrowser::ExpandExec(*m_desktopBrowser, strUrl);
    return {strPath, strUrl};
}

bool CBrowserList::OpenUrl(const std::string& strUrlIn, bool bComplete)
{
    // A conversation still held means that an earlier request has not finished.
    if (m_pConv)
        return false;
    std::string strUrl = strUrlIn;
    // Only a text without ":/" gets the prefix, so file:/tmp/a.htm passes unchanged.
    if (bComplete && strUrl.find(":/") == std::string::npos)
        strUrl = "http://" + strUrl;

    const std::int32_t nKind = EffectiveKind();
    // Internet Explorer is left out: its automation route returns without releasing a
    // conversation, so RunInternetExplorer creates one only when it turns to DDE.
    if (nKind == BROWSER_NETSCAPE || nKind == BROWSER_MOSAIC || nKind == BROWSER_OPERA)
    {
        m_pConv = new CBrowserConv(&m_client);
        m_pConv->AddRef();
    }

    switch (nKind)
    {
    case BROWSER_IE:
        return RunInternetExplorer(strUrl);
    case BROWSER_NETSCAPE:
    {
        bool bAnswered = false;
        const bool bResult = DdeOpenUrl(strUrl, "NETSCAPE", &bAnswered);
        // Activation is sent only to a browser that answered; otherwise the program has just been
        // started, or failed to start.
        if (bAnswered)
            DdeActivate();
        return bResult;
    }
    case BROWSER_AOL:
        return m_aol.OpenKeyword(strUrl, m_pCurrent->m_strPath);
    case BROWSER_MOSAIC:
        return DdeOpenUrl(strUrl, "Mosaic", nullptr);
    case BROWSER_OPERA:
        return DdeOpenUrl(strUrl, "OPERA", nullptr);
    case BROWSER_OTHER:
    {
        const std::string& strPath = m_pCurrent->m_strPath;
        if (strPath.empty())
            return false;
        const std::vector<std::string> argv = BrowserArgv(strPath, strUrl);
        if (argv.empty())
            return false;
        IShell& shell = m_env.pShell ? *m_env.pShell : Shell();
        return shell.CreateProcess(strPath, argv, "");
    }
    // With "None" selected, showing nothing counts as success.
    case BROWSER_NONE:
        return true;
    case BROWSER_DEFAULT:
    {
        IShell& shell = m_env.pShell ? *m_env.pShell : Shell();
        // ShellExecute reports success with a value above 32; lower values are error codes.
        return shell.ShellExecute("open", strUrl, "", "", SW_SHOWNORMAL) > 32;
    }
    default:
        return false;
    }
}

void CBrowserList::ReleaseConversation()
{
    // Release returns the references left. The pointer is cleared at zero, which lets OpenUrl
    // accept the next address.
    if (m_pConv && m_pConv->Release() < 1)
        m_pConv = nullptr;
}

bool CBrowserList::DdeOpenUrl(const std::string& strUrl, const std::string& strService)
{
    return DdeOpenUrl(strUrl, strService, nullptr);
}

// Asks a running browser to show the address and, if none answers, starts the selected program
// with it. The conversation in m_pConv is given up on either path, whether this method or its
// caller created it.
bool CBrowserList::DdeOpenUrl(const std::string& strUrl, const std::string& strService,
                              bool* pbAnswered)
{
    if (pbAnswered)
        *pbAnswered = false;
    if (!m_pConv)
    {
        m_pConv = new CBrowserConv(&m_client);
        m_pConv->AddRef();
    }
    if (m_pConv->ConnectTo(strService.c_str(), kTopicOpenUrl))
    {
        // The item holds the quoted address, an empty field and the window: address A gives
        // "A",,0xFFFFFFFF for the same window and "A",,0 for a new one.
        const std::string strItem = "\"" + strUrl + (UseSameWindow() ? "\",,0xFFFFFFFF" : "\",,0");
        void* pData = nullptr;
        unsigned long dwSize = kReplyBufferSize;
        // dwSize goes in as the buffer's capacity and is read afterwards as the reply's size; with
        // 0 there is no reply to follow up with Advise.
        m_pConv->Request(strItem.c_str(), &pData, &dwSize);
        if (dwSize != 0)
            m_pConv->Advise(strItem.c_str());
        m_pConv->Terminate();
        ReleaseConversation();
        if (pbAnswered)
            *pbAnswered = true;
        // The connection decides the result: an empty reply still counts as answered, and no
        // second browser is started.
        return true;
    }

    const std::vector<std::string> argv =
        BrowserArgv(m_pCurrent ? m_pCurrent->m_strPath : std::string(), strUrl);
    // Released before the launch, so that m_pConv is already clear while a failure message is
    // open.
    ReleaseConversation();
    return RunBrowserCommand(argv);
}

// Uses a conversation of its own, since DdeOpenUrl has already released m_pConv by the time
// OpenUrl calls this. Both ways out release it again.
bool CBrowserList::DdeActivate()
{
    CBrowserConv* pConv = new CBrowserConv(&m_client);
    pConv->AddRef();
    if (!pConv->ConnectTo(GetDdeServiceName(EffectiveKind()).c_str(), kTopicActivate))
    {
        pConv->Release();
        return false;
    }
    void* pData = nullptr;
    unsigned long dwSize = kReplyBufferSize;
    pConv->Request(kActivateItem, &pData, &dwSize);
    if (dwSize != 0)
        pConv->Advise(kActivateItem);
    pConv->Terminate();
    pConv->Release();
    return true;
}

bool CBrowserList::RunBrowserCommand(const std::vector<std::string>& argv)
{
    IShell& shell = m_env.pShell ? *m_env.pShell : Shell();
    // The order of the tests matters: argv[0] exists only in a non-empty list. An empty program,
    // as from an entry without a path, goes straight to the message.
    if (!argv.empty() && !argv[0].empty() && shell.WinExec(argv, SW_SHOW) >= 31)
        return true;
    AfxMessageBox(kTextFailedToStartBrowser, MB_OK);
    return false;
}

// OpenUrl calls this only for a selected entry of effective kind BROWSER_IE, so m_pCurrent is set.
bool CBrowserList::RunInternetExplorer(const std::string& strUrl)
{
    int nMajor = 0;
    int nMinor = 0;
    // Automation serves new windows in versions 4.0 to 4.70: 4.70 takes it, while 4.71 and 5.0 go
    // to DDE. An unknown version goes to DDE as well, and so does a failure to create the object.
    if (!UseSameWindow() && m_env.productVersion &&
        m_env.productVersion(m_pCurrent->m_strPath, nMajor, nMinor) && nMajor == 4 && nMinor <= 70)
    {
        IAutomationBroker& broker = m_env.pAutomation ? *m_env.pAutomation : Automation();
        if (std::unique_ptr<IAutomationObject> pBrowser =
                broker.CreateObject("InternetExplorer.Application"))
        {
            pBrowser->Invoke(kDispIdNavigate,
                             {SAutoVariant::String(strUrl), SAutoVariant::Int(1),
                              SAutoVariant::NullString(), SAutoVariant::NullString(),
                              SAutoVariant::NullString()});
            return true;
        }
    }
    m_pConv = new CBrowserConv(&m_client);
    m_pConv->AddRef();
    return DdeOpenUrl(strUrl, "IExplore", nullptr);
}
