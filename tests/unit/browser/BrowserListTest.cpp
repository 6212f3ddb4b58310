/*
 * Runs a browser list against scripted surroundings and checks which browsers it finds, which one
 * it makes current and how a URL reaches that browser. A test fills the fixture's registry, set of
 * existing files and DDE servers first, because detection is finished when the CBrowserList
 * constructor returns. It then looks at the entries and m_pCurrent, or calls OpenUrl and compares
 * what the shell, DDE transport, automation and message recorders took down. The OpenUrl tests get
 * their list from MakeList, which forces one browser to be current and empties the shell's record,
 * so that the calls can be counted from zero.
 */
#include "BrowserFixture.h"

#include "BrowserRegistry.h"
#include "BrowserStrings.h"

using namespace zephra::platform;
using Conversation = CRecordingDdeTransport::SConversation;

namespace
{
// Each class id joins the two halves of an automation lookup: it is the value stored under the
// program id's CLSID key, and also the name of the key under CLSID whose LocalServer32 holds the
// program. A test has to write both with the same text, or the lookup ends before it reaches a
// path.
const char* kNetscapeClsid = "{61D8DE20-CA9A-11CE-9EA5-0080C82BE3B6}";
const char* kIeClsid = "{0002DF01-0000-0000-C000-000000000046}";

// Reduces the entries to their kind numbers in list order, so one literal vector checks both
// content and order. The numbers are those of KindNamesAndDdeServiceNames: 6 None, 7 Default
// system browser, 5 Other browser, 0 Internet Explorer, 1 Netscape, 2 America Online, 3 Mosaic, 4
// Opera.
std::vector<std::int32_t> Kinds(const CBrowserList& list)
{
    std::vector<std::int32_t> kinds;
    for (const auto& pEntry : list.Entries())
        kinds.push_back(pEntry->m_nKind);
    return kinds;
}
} // namespace

// The cut comes right after the first ".exe" in either letter case, even when that is a folder:
// "c:\a.exe\b.exe /x" gives "c:\a.exe". Without ".exe" nothing is cut, so a Unix path stays whole,
// and of a quoted one only the opening quote goes while the closing quote remains.
TEST(BrowserPaths, NormalizeCutsAfterTheFirstExeAndDropsALeadingQuote)
{
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" -nohome",
         "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
        {"D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE -h \"%1\"", "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE"},
        {"c:\\a.exe\\b.exe /x", "c:\\a.exe"},
        {"\"c:\\opera\\opera.exe\" \"%1\"", "c:\\opera\\opera.exe"},
        {"/usr/bin/firefox-esr", "/usr/bin/firefox-esr"},
        {"\"/opt/My Browser/run\"", "/opt/My Browser/run\""},
    };
    for (const auto& [pszIn, pszOut] : rows)
    {
        SCOPED_TRACE(pszIn);
        EXPECT_EQ(NormalizeExePath(pszIn), pszOut);
    }
}

// Matching ignores letter case and looks at folders as well as the file name. In
// "c:\netscape\opera.exe" the folder satisfies the Netscape rule before the Opera rule gets its
// turn. Opera is recognised without an extension, but "aol.ex" is not enough for America Online,
// and a path that fits no rule, the empty one included, is Other.
TEST(BrowserPaths, ClassificationTakesTheFirstRuleThatApplies)
{
    const std::pair<const char*, std::int32_t> rows[] = {
        {"d:\\netscape\\program\\netscape.exe", BROWSER_NETSCAPE},
        {"C:\\Program Files\\Plus!\\Microsoft Internet\\IEXPLORE.EXE", BROWSER_IE},
        {"C:\\WINDOWS\\EXPLORER.EXE", BROWSER_IE},
        {"c:\\tools\\opera\\opera.exe", BROWSER_OPERA},
        {"C:\\NCSA\\MOSAIC.EXE", BROWSER_MOSAIC},
        {"C:\\AOL\\AOL.EXE", BROWSER_AOL},
        {"C:\\AOL\\WAOL.EXE", BROWSER_AOL},
        {"c:\\netscape\\opera.exe", BROWSER_NETSCAPE},
        {"/usr/bin/opera", BROWSER_OPERA},
        {"/usr/lib/firefox-esr/firefox-esr", BROWSER_OTHER},
        {"c:\\aol\\aol.ex", BROWSER_OTHER},
        {"", BROWSER_OTHER},
    };
    for (const auto& [pszPath, nKind] : rows)
    {
        SCOPED_TRACE(pszPath);
        EXPECT_EQ(CBrowserList::ClassifyPath(pszPath), nKind);
    }
}

TEST_F(BrowserFixture, ReadRegStringTakesOnlyValuesThatFitTheBuffer)
{
    // 511 characters and the terminating zero take 512 bytes, which is the longest value accepted.
    // One character more makes the read fail; the value is not shortened to fit.
    m_registry.SetString(HKEY_CLASSES_ROOT, "fits", nullptr, std::string(511, 'a'));
    m_registry.SetString(HKEY_CLASSES_ROOT, "too long", nullptr, std::string(512, 'a'));
    m_registry.SetString(HKEY_CURRENT_USER, "Software\\X", "Value", "v");
    std::string strOut = "unchanged";
    EXPECT_TRUE(ReadRegString(m_registry, HKEY_CLASSES_ROOT, "FITS", nullptr, strOut));
    EXPECT_EQ(strOut.size(), 511u);
    // Set again so that the one comparison after the three failing reads shows that none of them
    // touched the output string.
    strOut = "unchanged";
    EXPECT_FALSE(ReadRegString(m_registry, HKEY_CLASSES_ROOT, "too long", nullptr, strOut));
    // A null value name asks for the key's default value. This key has only "Value", so the read
    // fails; the next one uses the right names under the wrong root.
    EXPECT_FALSE(ReadRegString(m_registry, HKEY_CURRENT_USER, "Software\\X", nullptr, strOut));
    EXPECT_FALSE(ReadRegString(m_registry, HKEY_LOCAL_MACHINE, "Software\\X", "Value", strOut));
    EXPECT_EQ(strOut, "unchanged");
    EXPECT_TRUE(ReadRegString(m_registry, HKEY_CURRENT_USER, "software\\x", "VALUE", strOut));
    EXPECT_EQ(strOut, "v");
}

// Each row installs at most one browser. The list starts with the entries 6, 7, 5 whatever is
// installed, and a detected browser is appended after them, so the last entry is the one the row
// is about.
TEST_F(BrowserFixture, DetectionFindsEachBrowserItsOwnWaysInOrder)
{
    struct SRow
    {
        const char* pszName;
        // Runs after the registry and the file set have been emptied, so it has to set up
        // everything its row depends on.
        std::function<void(BrowserFixture&)> setup;
        std::vector<std::int32_t> kinds;
        std::string strPath; // of the last entry
    };
    // Used for the registry value, the existing file and the expected path, which keeps the three
    // in step. The setup functions capture it by reference, so it must live as long as the rows.
    const std::string strNetscapeDir = "C:\\Program Files\\Netscape\\Communicator";
    const SRow rows[] = {
        {"nothing installed", [](BrowserFixture&) {}, {6, 7, 5}, ""},
        {"Netscape through its automation server",
         [](BrowserFixture& f)
         {
             // The lookup goes from the program id to its class id and from there to
             // LocalServer32. The " -automation" behind the program is cut off before the path is
             // stored.
             f.m_registry.SetString(HKEY_CLASSES_ROOT, "Netscape.Network.1\\CLSID", nullptr,
                                    kNetscapeClsid);
             f.m_registry.SetString(HKEY_CLASSES_ROOT,
                                    std::string("CLSID\\") + kNetscapeClsid + "\\LocalServer32",
                                    nullptr, "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE -automation");
         },
         {6, 7, 5, 1},
         "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE"},
        {"Netscape through the user's install directory",
         [&](BrowserFixture& f)
         {
             // The value names only the install folder; detection adds "\program\netscape.exe" and
             // wants that file to exist, which is why the path is also put into m_existing.
             f.m_registry.SetString(HKEY_CURRENT_USER,
                                    "Software\\Netscape\\Netscape Navigator\\Main",
                                    "Install Directory", strNetscapeDir);
             f.m_existing.insert(strNetscapeDir + "\\program\\netscape.exe");
         },
         {6, 7, 5, 1},
         strNetscapeDir + "\\program\\netscape.exe"},
        {"the user's install directory without the program falls to the machine's version",
         [&](BrowserFixture& f)
         {
             // No file under C:\gone is listed as existing, so the user's setting is passed over
             // and the search goes on with the machine's keys.
             f.m_registry.SetString(HKEY_CURRENT_USER,
                                    "Software\\Netscape\\Netscape Navigator\\Main",
                                    "Install Directory", "C:\\gone");
             // The whole text of CurrentVersion, language suffix included, is the name of the next
             // key: "4.08 (en)" leads to "...\4.08 (en)\Main". The row lists no existing file, so
             // the program made from the machine's folder is accepted without one.
             f.m_registry.SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator",
                                    "CurrentVersion", "4.08 (en)");
             f.m_registry.SetString(HKEY_LOCAL_MACHINE,
                                    "SOFTWARE\\Netscape\\Netscape Navigator\\4.08 (en)\\Main",
                                    "Install Directory", "C:\\NS408");
         },
         {6, 7, 5, 1},
         "C:\\NS408\\program\\netscape.exe"},
        {"Internet Explorer through App Paths when the program exists",
         [](BrowserFixture& f)
         {
             // The value is in quotes while the existing file is listed without them, so the path
             // has to be normalized before its existence is checked.
             f.m_registry.SetString(
                 HKEY_LOCAL_MACHINE,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", nullptr,
                 "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\"");
             f.m_existing.insert("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
         },
         {6, 7, 5, 0},
         "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
        {"Internet Explorer through its automation server when App Paths names nothing",
         [](BrowserFixture& f)
         {
             // This program is not in m_existing, so App Paths does not settle the matter and the
             // automation server is asked next. The expected path is the LocalServer32 one with "
             // -embed" removed.
             f.m_registry.SetString(
                 HKEY_LOCAL_MACHINE,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", nullptr,
                 "C:\\missing\\IEXPLORE.EXE");
             f.m_registry.SetString(HKEY_CLASSES_ROOT, "InternetExplorer.Application.1\\CLSID",
                                    nullptr, kIeClsid);
             f.m_registry.SetString(HKEY_CLASSES_ROOT,
                                    std::string("CLSID\\") + kIeClsid + "\\LocalServer32", nullptr,
                                    "C:\\PROGRA~1\\PLUS!\\MICROS~1\\IEXPLORE.EXE -embed");
         },
         {6, 7, 5, 0},
         "C:\\PROGRA~1\\PLUS!\\MICROS~1\\IEXPLORE.EXE"},
        {"America Online",
         [](BrowserFixture& f)
         {
             // This command has no quotes, so the end of the path can be found only by its ".EXE";
             // "-u%1" is dropped with the rest.
             f.m_registry.SetString(HKEY_CLASSES_ROOT, "aol\\shell\\open\\command", nullptr,
                                    "C:\\AOL40\\AOL.EXE -u%1");
         },
         {6, 7, 5, 2},
         "C:\\AOL40\\AOL.EXE"},
        {"Opera",
         [](BrowserFixture& f)
         {
             f.m_registry.SetString(HKEY_CLASSES_ROOT, "Opera.HTML\\shell\\open\\command", nullptr,
                                    "\"C:\\Opera\\Opera.exe\" \"%1\"");
         },
         {6, 7, 5, 4},
         "C:\\Opera\\Opera.exe"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        BrowserFixture& self = *this;
        // All rows run on one fixture object. Values left from an earlier row would add that row's
        // browser to the list and change both the kinds and the last entry.
        m_registry = CScriptedRegistry();
        m_existing.clear();
        row.setup(self);
        CBrowserList list(m_env);
        EXPECT_EQ(Kinds(list), row.kinds);
        // The three fixed entries mean that back() has an entry even with nothing installed. It is
        // then Other browser, whose path is empty, as the first row expects.
        EXPECT_EQ(list.Entries().back()->m_strPath, row.strPath);
        EXPECT_EQ(list.Entries().back()->m_strName, GetBrowserKindName(row.kinds.back()));
    }
}

// Opera is written to the registry first and still comes out last. The order Netscape, Internet
// Explorer, America Online, Opera belongs to detection and does not depend on the order of the
// keys.
TEST_F(BrowserFixture, DetectionOrderAndAmericaOnlineWinsTheAutomaticChoice)
{
    m_registry.SetString(HKEY_CLASSES_ROOT, "Opera.HTML\\shell\\open\\command", nullptr,
                         "c:\\opera\\opera.exe %1");
    // AppPath holds a folder, and detection adds "\AOL.EXE" to it. This is a second way to find
    // America Online beside the aol open command used in the table above.
    m_registry.SetString(HKEY_CURRENT_USER, "Software\\America Online\\AOL\\CurrentVersion",
                         "AppPath", "C:\\America Online 4.0");
    m_registry.SetString(HKEY_CLASSES_ROOT, "Netscape.Network.1\\CLSID", nullptr, kNetscapeClsid);
    m_registry.SetString(HKEY_CLASSES_ROOT,
                         std::string("CLSID\\") + kNetscapeClsid + "\\LocalServer32", nullptr,
                         "c:\\netscape\\netscape.exe");
    m_registry.SetString(HKEY_CLASSES_ROOT, "InternetExplorer.Application.1\\CLSID", nullptr,
                         kIeClsid);
    m_registry.SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kIeClsid + "\\LocalServer32",
                         nullptr, "c:\\ie\\iexplore.exe");
    // The system default is Netscape, yet America Online is chosen.
    m_registry.SetString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr,
                         "c:\\netscape\\netscape.exe \"%1\"");
    CBrowserList list(m_env);
    EXPECT_EQ(Kinds(list), (std::vector<std::int32_t>{6, 7, 5, 1, 0, 2, 4}));
    ASSERT_NE(list.m_pCurrent, nullptr);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_AOL);
    EXPECT_EQ(list.m_pCurrent->m_strPath, "C:\\America Online 4.0\\AOL.EXE");
}

// The search asks .htm for a file type, then .html, and reads that type's open command; the http
// command is the last resort. The first row sets an http command as well, to show that it loses to
// the file type. The result is a bare program path, without quotes or arguments.
TEST_F(BrowserFixture, DefaultBrowserCommandIsReadThroughTheFileTypeThenHttp)
{
    struct SRow
    {
        const char* pszName;
        // The keys are written under HKEY_CLASSES_ROOT with a null value name, which is how both
        // the file type and its command are stored.
        std::vector<std::tuple<std::string, std::string>> values; // key, default value
        std::string strExpected;
    };
    const SRow rows[] = {
        {".htm names the type",
         {{".htm", "htmlfile"},
          {"htmlfile\\shell\\open\\command", "\"C:\\IE\\IEXPLORE.EXE\" -nohome"},
          {"http\\shell\\open\\command", "c:\\other.exe"}},
         "C:\\IE\\IEXPLORE.EXE"},
        {".html when .htm is missing",
         {{".html", "NetscapeMarkup"},
          {"NetscapeMarkup\\shell\\open\\command", "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE -h %1"}},
         "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE"},
        {"a type without a command falls to http",
         {{".htm", "htmlfile"}, {"http\\shell\\open\\command", "c:\\web\\browse.exe %1"}},
         "c:\\web\\browse.exe"},
        {"no registry at all", {}, ""},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // A type or an http command left over from the row before would satisfy a search that this
        // row expects to fail.
        m_registry = CScriptedRegistry();
        for (const auto& [strKey, strValue] : row.values)
            m_registry.SetString(HKEY_CLASSES_ROOT, strKey, nullptr, strValue);
        CBrowserList list(m_env);
        EXPECT_EQ(list.GetDefaultBrowserCommand(), row.strExpected);
    }
}

TEST_F(BrowserFixture, AutomaticChoiceFollowsTheSystemDefault)
{
    const std::string strNetscape = "D:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE";
    // The blocks below build on one another. This command is the system default for the first two,
    // the Netscape keys added in the second are still there in the third, and the third replaces
    // this command.
    m_registry.SetString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr,
                         strNetscape + " -h \"%1\"");
    {
        SCOPED_TRACE("Netscape default, none detected: a new Netscape entry");
        CBrowserList list(m_env);
        EXPECT_EQ(Kinds(list), (std::vector<std::int32_t>{6, 7, 5, 1}));
        // No key leads detection to Netscape here, so the entry can come only from the http
        // command. It is appended to the list, made current and given the path without " -h".
        EXPECT_EQ(list.m_pCurrent, list.Entries().back().get());
        EXPECT_EQ(list.m_pCurrent->m_strPath, strNetscape);
    }
    {
        SCOPED_TRACE("Netscape default, Netscape detected: the detected entry keeps its path");
        m_registry.SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator",
                             "CurrentVersion", "4.5");
        m_registry.SetString(HKEY_LOCAL_MACHINE,
                             "SOFTWARE\\Netscape\\Netscape Navigator\\4.5\\Main",
                             "Install Directory", "C:\\NS45");
        CBrowserList list(m_env);
        EXPECT_EQ(Kinds(list), (std::vector<std::int32_t>{6, 7, 5, 1}));
        // The default command names a program on D: while detection found one on C:. Only the kind
        // decides which entry becomes current, and its detected path is not overwritten.
        EXPECT_EQ(list.m_pCurrent->m_strPath, "C:\\NS45\\program\\netscape.exe");
    }
    {
        SCOPED_TRACE("an unrecognised default becomes Other browser with its path");
        m_registry.SetString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr,
                             "\"C:\\Web\\Surfer.EXE\" %1");
        CBrowserList list(m_env);
        EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_OTHER);
        // Index 2 is the fixed Other browser entry. It is reused and given the path, so an
        // unrecognised default does not add an entry of its own.
        EXPECT_EQ(list.m_pCurrent, list.Entries()[2].get());
        EXPECT_EQ(list.m_pCurrent->m_strPath, "C:\\Web\\Surfer.EXE");
    }
}

// Walks through SelectBrowser on one list, so each step starts from what the step before left as
// current. The outcome depends on three things: whether the kind has an entry, whether some entry
// is already current, and whether a path is given.
TEST_F(BrowserFixture, SelectBrowserRules)
{
    CBrowserList list(m_env);
    ASSERT_EQ(list.m_pCurrent->m_nKind, BROWSER_DEFAULT);

    // Other browser has an entry from the start, so that entry takes the path and becomes current.
    list.SelectBrowser("c:\\tools\\viewer.exe", BROWSER_OTHER);
    EXPECT_EQ(list.m_pCurrent, list.Entries()[2].get());
    EXPECT_EQ(list.m_pCurrent->m_strPath, "c:\\tools\\viewer.exe");

    // A kind without an entry leaves the current entry current.
    list.SelectBrowser("", BROWSER_MOSAIC);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_OTHER);
    // SelectKind only chooses among existing entries: for a kind without one it returns false and
    // adds nothing.
    EXPECT_FALSE(list.SelectKind(BROWSER_MOSAIC));

    // With none current: an empty path falls back to the default system browser ...
    list.m_pCurrent = nullptr;
    list.SelectBrowser("", BROWSER_MOSAIC);
    ASSERT_NE(list.m_pCurrent, nullptr);
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_DEFAULT);
    // ... and a path makes a new entry.
    list.m_pCurrent = nullptr;
    list.SelectBrowser("C:\\MOSAIC\\MOSAIC.EXE", BROWSER_MOSAIC);
    // The new entry goes to the end of the list and gets its name from the kind, so the caller
    // supplies only path and kind.
    EXPECT_EQ(list.m_pCurrent, list.Entries().back().get());
    EXPECT_EQ(list.m_pCurrent->m_nKind, BROWSER_MOSAIC);
    EXPECT_EQ(list.m_pCurrent->m_strName, "Mosaic");

    // Starts as a number that is no kind, so the comparison below shows that the call filled it
    // in.
    std::int32_t nKind = -1;
    std::string strPath;
    EXPECT_TRUE(list.GetCurrentBrowser(nKind, strPath));
    EXPECT_EQ(nKind, BROWSER_MOSAIC);
    // m_pCurrent only points at an entry that the list owns, so setting it to null takes away the
    // choice and leaves the entries as they are.
    list.m_pCurrent = nullptr;
    EXPECT_FALSE(list.GetCurrentBrowser(nKind, strPath));
}

TEST_F(BrowserFixture, KindNamesAndDdeServiceNames)
{
    CBrowserList list(m_env);
    // Numbers outside the known kinds, here 8 and -1, give empty strings instead of failing. Kind
    // 7 is checked after the loop because its service name depends on the browser that is current.
    const std::tuple<std::int32_t, const char*, const char*> rows[] = {
        {0, "Microsoft Internet Explorer", "IExplore"},
        {1, "Netscape Navigator", "NETSCAPE"},
        {2, "America Online", ""},
        {3, "Mosaic", "Mosaic"},
        {4, "Opera", "OPERA"},
        {5, "Other browser", ""},
        {6, "None", ""},
        {8, "", ""},
        {-1, "", ""},
    };
    for (const auto& [nKind, pszName, pszService] : rows)
    {
        SCOPED_TRACE(nKind);
        EXPECT_STREQ(GetBrowserKindName(nKind), pszName);
        EXPECT_EQ(list.GetDdeServiceName(nKind), pszService);
    }
    EXPECT_STREQ(GetBrowserKindName(7), "Default system browser");
    // With nothing current and a path given, the next call adds a Netscape entry and makes it
    // current. The registry is empty, so the name "NETSCAPE" for the default kind can come only
    // from that entry.
    list.m_pCurrent = nullptr;
    list.SelectBrowser("c:\\netscape\\netscape.exe", BROWSER_NETSCAPE);
    EXPECT_EQ(list.GetDdeServiceName(BROWSER_DEFAULT), "NETSCAPE");
}

// ---- showing a URL ---------------------------------------------------------------------

class OpenUrlFixture : public BrowserFixture
{
protected:
    // A list whose current browser is nKind with strPath.
    std::unique_ptr<CBrowserList> MakeList(std::int32_t nKind, const std::string& strPath)
    {
        auto pList = std::make_unique<CBrowserList>(m_env);
        // Without this, a kind that detection did not find would leave the automatic choice
        // current, as SelectBrowserRules shows. With nothing current, SelectBrowser makes an entry
        // for the kind instead.
        pList->m_pCurrent = nullptr;
        pList->SelectBrowser(strPath, nKind);
        EXPECT_EQ(pList->m_pCurrent->m_nKind, nKind);
        // Tests count shell calls from index 0, so the record has to be empty when they receive
        // the list.
        m_shell.Clear();
        return pList;
    }
};

TEST_F(OpenUrlFixture, AddressCompletion)
{
    const std::tuple<const char*, bool, const char*> rows[] = {
        {"www.zephra.example/tv", true, "http://www.zephra.example/tv"},
        {"file:///c:/cd/intro.htm", true, "file:///c:/cd/intro.htm"},
        {"ftp://ftp.example/", true, "ftp://ftp.example/"},
        {"www.zephra.example", false, "www.zephra.example"},
        {"aol://1234:567", true, "aol://1234:567"},
    };
    auto pList = MakeList(BROWSER_DEFAULT, "");
    for (const auto& [pszUrl, bComplete, pszShown] : rows)
    {
        SCOPED_TRACE(pszUrl);
        m_shell.Clear();
        EXPECT_TRUE(pList->OpenUrl(pszUrl, bComplete));
        ASSERT_EQ(m_shell.Calls().size(), 1u);
        EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_SHELLEXECUTE);
        EXPECT_EQ(m_shell.Calls()[0].strVerb, "open");
        EXPECT_EQ(m_shell.Calls()[0].strFile, pszShown);
        EXPECT_EQ(m_shell.Calls()[0].strParameters, "");
        EXPECT_EQ(m_shell.Calls()[0].strDirectory, "");
        EXPECT_EQ(m_shell.Calls()[0].nShowCmd, SW_SHOWNORMAL);
    }
    // ShellExecute reports success with a value above 32, so 33 is the lowest result that counts
    // as opened and 32 the highest that counts as failed.
    m_shell.SetNextShellExecuteResult(SE_ERR_NOASSOC);
    EXPECT_FALSE(pList->OpenUrl("http://x/", true));
    m_shell.SetNextShellExecuteResult(33);
    EXPECT_TRUE(pList->OpenUrl("http://x/", true));
    m_shell.SetNextShellExecuteResult(32);
    EXPECT_FALSE(pList->OpenUrl("http://x/", true));
}

// A running Netscape gets two conversations in turn, one to open the address and one to bring its
// window forward. Both request their item, advise on it and terminate, and the program is not
// started again.
TEST_F(OpenUrlFixture, NetscapeRunningGetsOpenThenActivateConversations)
{
    m_dde.AddServer("NETSCAPE", "WWW_OpenURL");
    m_dde.AddServer("NETSCAPE", "WWW_Activate");
    // The item is the quoted address, an empty field and a window number. 0xFFFFFFFF reuses the
    // open window and 0 asks for a new one; a setting that is absent counts as false.
    const std::tuple<std::optional<bool>, const char*> rows[] = {
        {true, "\"http://www.zephra.example/\",,0xFFFFFFFF"},
        {false, "\"http://www.zephra.example/\",,0"},
        {std::nullopt, "\"http://www.zephra.example/\",,0"},
    };
    for (const auto& [useSame, pszItem] : rows)
    {
        SCOPED_TRACE(pszItem);
        m_useSame = useSame;
        // A fresh transport drops the conversations of the row before, and its servers with them,
        // so both have to be added again. The list registers its own service while it is built, so
        // the exchange comes before MakeList.
        m_dde = CRecordingDdeTransport();
        m_dde.AddServer("NETSCAPE", "WWW_OpenURL");
        m_dde.AddServer("NETSCAPE", "WWW_Activate");
        auto pList = MakeList(BROWSER_NETSCAPE, "c:\\netscape\\netscape.exe");
        EXPECT_TRUE(pList->OpenUrl("www.zephra.example/", true));
        const std::string strItem = pszItem;
        const std::vector<Conversation>& convs = m_dde.Conversations();
        ASSERT_EQ(convs.size(), 2u);
        EXPECT_EQ(convs[0].strService, "NETSCAPE");
        EXPECT_EQ(convs[0].strTopic, "WWW_OpenURL");
        EXPECT_EQ(
            convs[0].operations,
            (std::vector<std::string>{"Request " + strItem, "Advise " + strItem, "Terminate"}));
        EXPECT_EQ(convs[1].strTopic, "WWW_Activate");
        EXPECT_EQ(convs[1].operations,
                  (std::vector<std::string>{"Request 0xFFFFFFFF,0x0", "Advise 0xFFFFFFFF,0x0",
                                            "Terminate"}));
        // The conversation object and its link are both gone when OpenUrl returns. A pointer left
        // here would make the list refuse the next address.
        EXPECT_EQ(pList->m_pConv, nullptr);
        EXPECT_EQ(m_dde.OpenLinks(), 0);
        EXPECT_TRUE(m_shell.Calls().empty());
        // The next URL is accepted: nothing is left in progress.
        EXPECT_TRUE(pList->OpenUrl("http://second/", true));
    }
}

// The server answers the conversation but has no data to return. The Advise step is then left out,
// while Terminate still follows so that the link is closed.
TEST_F(OpenUrlFixture, AServerWithoutReplyDataIsNotAdvised)
{
    m_dde.AddServer("OPERA", "WWW_OpenURL", {});
    auto pList = MakeList(BROWSER_OPERA, "c:\\opera\\opera.exe");
    EXPECT_TRUE(pList->OpenUrl("http://a/", false));
    ASSERT_EQ(m_dde.Conversations().size(), 1u);
    EXPECT_EQ(m_dde.Conversations()[0].operations,
              (std::vector<std::string>{"Request \"http://a/\",,0", "Terminate"}));
}

// No DDE server is added, so the attempt to talk to the browser fails, although it is still
// recorded as one conversation. The program is then started with the address as its argument.
TEST_F(OpenUrlFixture, BrowserNotAnsweringIsStartedWithTheUrl)
{
    struct SRow
    {
        std::int32_t nKind;
        const char* pszPath;
        const char* pszService;
    };
    // The Other browser row carries an Opera path. That kind has no service name of its own, so
    // "OPERA" can come only from classifying the path.
    const SRow rows[] = {
        {BROWSER_NETSCAPE, "c:\\netscape\\netscape.exe", "NETSCAPE"},
        {BROWSER_MOSAIC, "C:\\MOSAIC\\MOSAIC.EXE", "Mosaic"},
        {BROWSER_OPERA, "/usr/bin/opera", "OPERA"},
        {BROWSER_OTHER, "c:\\tools\\opera\\opera.exe", "OPERA"},
        {BROWSER_IE, "c:\\ie\\iexplore.exe", "IExplore"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszPath);
        m_dde = CRecordingDdeTransport();
        m_messages.Clear();
        auto pList = MakeList(row.nKind, row.pszPath);
        // The space and the semicolon would split the address if a command line were put together
        // from it. It has to arrive as one element of argv.
        const std::string strUrl = "http://www.zephra.example/a b;c";
        EXPECT_TRUE(pList->OpenUrl(strUrl, true));
        ASSERT_EQ(m_dde.Conversations().size(), 1u);
        EXPECT_EQ(m_dde.Conversations()[0].strService, row.pszService);
        EXPECT_EQ(m_dde.Conversations()[0].strTopic, "WWW_OpenURL");
        ASSERT_EQ(m_shell.Calls().size(), 1u);
        EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_WINEXEC);
        EXPECT_EQ(m_shell.Calls()[0].argv, (std::vector<std::string>{row.pszPath, strUrl}));
        EXPECT_EQ(pList->m_pConv, nullptr);
        EXPECT_TRUE(m_messages.Entries().empty());

        // An option in place of an address is never passed to the program.
        m_shell.Clear();
        m_messages.Clear();
        // Completion is off, so the text keeps its leading dash, and a browser would read it as an
        // option. The refusal comes before the shell is called and is reported like a failed
        // start.
        EXPECT_FALSE(pList->OpenUrl("-new-instance:/", false));
        EXPECT_TRUE(m_shell.Calls().empty());
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText, "Failed to start browser.");
        m_messages.Clear();

        // A program that cannot be started either.
        m_shell.SetNextWinExecResult(ERROR_FILE_NOT_FOUND);
        const bool bResult = pList->OpenUrl(strUrl, true);
        // The unanswered conversation brings up no message; only the start that fails after it
        // does, so the user sees one message for one address.
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].strText, "Failed to start browser.");
        EXPECT_EQ(m_messages.Entries()[0].nType, MB_OK);
        // Internet Explorer's route reports the failure too (see docs/browsers.md).
        EXPECT_FALSE(bResult);
        // A failed start must also leave no conversation behind, or the list would count as busy
        // from then on.
        EXPECT_EQ(pList->m_pConv, nullptr);
    }
}

// Automation is used only when the version fits, a new window is wanted and the automation object
// can be had. In all other rows the address goes to the running browser by DDE.
TEST_F(OpenUrlFixture, InternetExplorerUsesAutomationOnlyForOldVersionsOpeningNewWindows)
{
    const std::string strIe = "C:\\Program Files\\Plus!\\Microsoft Internet\\IEXPLORE.EXE";
    struct SRow
    {
        const char* pszName;
        std::pair<int, int> version;
        std::optional<bool> useSame;
        bool bOffered;
        bool bAutomation;
    };
    // The rows mark out the versions: 3.2 is too old, 4.0 and 4.70 fit, 4.71 and 5.0 are too new.
    // The last two rows keep 4.70 and change one other condition each.
    const SRow rows[] = {
        {"4.70, Open New", {4, 70}, false, true, true},
        {"4.0, no profile", {4, 0}, std::nullopt, true, true},
        {"4.71", {4, 71}, false, true, false},
        {"5.0", {5, 0}, false, true, false},
        {"3.2", {3, 2}, false, true, false},
        {"4.70, Use Same", {4, 70}, true, true, false},
        {"4.70, no automation object", {4, 70}, false, false, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_dde = CRecordingDdeTransport();
        // The server is there in every row, so a row that does not use automation ends in a
        // conversation and not in starting the program.
        m_dde.AddServer("IExplore", "WWW_OpenURL");
        m_automation = CRecordingAutomation();
        if (row.bOffered)
            m_automation.Offer("InternetExplorer.Application");
        // Versions are looked up by program path, so this must be the same string that MakeList
        // gives the entry.
        m_versions = {{strIe, row.version}};
        m_useSame = row.useSame;
        auto pList = MakeList(BROWSER_IE, strIe);
        EXPECT_TRUE(pList->OpenUrl("www.zephra.example", true));
        if (row.bAutomation)
        {
            ASSERT_EQ(m_automation.Calls().size(), 1u);
            const auto& call = m_automation.Calls()[0];
            EXPECT_EQ(call.strProgId, "InternetExplorer.Application");
            EXPECT_EQ(call.nDispId, 104);
            EXPECT_EQ(call.args, (std::vector<SAutoVariant>{
                                     SAutoVariant::String("http://www.zephra.example"),
                                     SAutoVariant::Int(1), SAutoVariant::NullString(),
                                     SAutoVariant::NullString(), SAutoVariant::NullString()}));
            // The automation object is released once the call is made, and no conversation is
            // tried after it.
            EXPECT_EQ(m_automation.LiveObjects(), 0);
            EXPECT_TRUE(m_dde.Conversations().empty());
        }
        else
        {
            EXPECT_TRUE(m_automation.Calls().empty());
            ASSERT_EQ(m_dde.Conversations().size(), 1u);
            EXPECT_EQ(m_dde.Conversations()[0].strService, "IExplore");
            // The window number follows the same rule as for Netscape, so "4.70, Use Same" ends in
            // ",,0xFFFFFFFF" and the other rows on this branch in ",,0".
            const std::string strItem = std::string("\"http://www.zephra.example\"") +
                                        (row.useSame.value_or(false) ? ",,0xFFFFFFFF" : ",,0");
            EXPECT_EQ(m_dde.Conversations()[0].operations[0], "Request " + strItem);
        }
        EXPECT_EQ(pList->m_pConv, nullptr);
    }
}

TEST_F(OpenUrlFixture, OtherNoneAndUnknownKinds)
{
    {
        SCOPED_TRACE("an unrecognised program is started with the URL as one argument");
        // The path fits no classification rule, so there is no service to talk to and the program
        // is started directly through CreateProcess.
        auto pList = MakeList(BROWSER_OTHER, "/opt/surfer/bin/surfer");
        EXPECT_TRUE(pList->OpenUrl("www.x.example/a b", true));
        ASSERT_EQ(m_shell.Calls().size(), 1u);
        EXPECT_EQ(m_shell.Calls()[0].nCall, CRecordingShell::CALL_CREATEPROCESS);
        EXPECT_EQ(m_shell.Calls()[0].strFile, "/opt/surfer/bin/surfer");
        EXPECT_EQ(m_shell.Calls()[0].argv,
                  (std::vector<std::string>{"/opt/surfer/bin/surfer", "http://www.x.example/a b"}));
        // On this route a failed start is reported by the return value alone, without the message
        // box that the DDE browsers' route shows.
        m_shell.SetNextCreateProcessResult(false);
        EXPECT_FALSE(pList->OpenUrl("http://y/", true));
        EXPECT_TRUE(m_messages.Entries().empty());
        // An option in place of an address starts nothing.
        m_shell.Clear();
        // Completion is on, but the ":/" makes the text count as an address with a scheme. Nothing
        // is put in front, the leading dash stays, and the text is refused.
        EXPECT_FALSE(pList->OpenUrl("--remote-debugging-port=9222:/", true));
        EXPECT_TRUE(m_shell.Calls().empty());
    }
    {
        SCOPED_TRACE("Other browser without a path");
        auto pList = MakeList(BROWSER_DEFAULT, "");
        // SelectKind makes the fixed entry current without giving it a path, so there is no
        // program to start.
        pList->SelectKind(BROWSER_OTHER);
        EXPECT_FALSE(pList->OpenUrl("http://y/", true));
        EXPECT_TRUE(m_shell.Calls().empty());
    }
    {
        SCOPED_TRACE("None shows nothing and succeeds");
        auto pList = MakeList(BROWSER_DEFAULT, "");
        ASSERT_TRUE(pList->SelectKind(BROWSER_NONE));
        // Showing nothing is what this kind asks for, so the caller is told that it worked.
        EXPECT_TRUE(pList->OpenUrl("http://y/", true));
        EXPECT_TRUE(m_shell.Calls().empty());
        EXPECT_TRUE(m_dde.Conversations().empty());
    }
    {
        SCOPED_TRACE("no current browser, and a kind out of range");
        auto pList = MakeList(BROWSER_DEFAULT, "");
        pList->m_pCurrent = nullptr;
        EXPECT_FALSE(pList->OpenUrl("http://y/", true));
        // SelectBrowser accepts a number that is no kind and makes an entry for it; it is OpenUrl
        // that turns the unknown kind down.
        pList->SelectBrowser("c:\\x.exe", 9);
        ASSERT_EQ(pList->m_pCurrent->m_nKind, 9);
        EXPECT_FALSE(pList->OpenUrl("http://y/", true));
        EXPECT_TRUE(m_shell.Calls().empty());
    }
}

// A non-null m_pConv marks a conversation in progress. OpenUrl then returns false before it
// touches DDE, the shell or the message box, and the same address goes through once the pointer is
// cleared.
TEST_F(OpenUrlFixture, ABusyConversationRefusesEveryUrl)
{
    m_dde.AddServer("NETSCAPE", "WWW_OpenURL");
    auto pList = MakeList(BROWSER_NETSCAPE, "c:\\netscape\\netscape.exe");
    pList->m_pConv = new CBrowserConv(&pList->m_client);
    // Takes the reference that the Release below gives back. The pointer is also set to null
    // there, since the pointer itself is what marks the list as busy.
    pList->m_pConv->AddRef();
    EXPECT_FALSE(pList->OpenUrl("http://a/", true));
    EXPECT_TRUE(m_dde.Conversations().empty());
    EXPECT_TRUE(m_shell.Calls().empty());
    EXPECT_TRUE(m_messages.Entries().empty());
    pList->m_pConv->Release();
    pList->m_pConv = nullptr;
    EXPECT_TRUE(pList->OpenUrl("http://a/", true));
}

TEST_F(OpenUrlFixture, AmericaOnlineGetsTheAddressThroughItsKeywordRoute)
{
    // The handle is never passed to the list, so the route has to find this window on the desktop
    // by itself.
    const HWND hMain = m_desktop.AddWindow(0, "America  Online", "AOL Frame25");
    auto pList = MakeList(BROWSER_AOL, "C:\\AOL\\AOL.EXE");
    // True means that the route has begun, not that the page is shown: it is still running when
    // the call returns.
    EXPECT_TRUE(pList->OpenUrl("www.zephra.example", true));
    EXPECT_TRUE(pList->AolRoute().IsRunning());
    EXPECT_EQ(m_desktop.Events().front().hWnd, hMain);
    // A second address while the first is typed is refused.
    EXPECT_FALSE(pList->OpenUrl("www.other.example", true));
}

TEST_F(BrowserFixture, TheClientsDdeServerLivesWithTheList)
{
    {
        // The inner block ends the list's life before the last check, which shows that the
        // destructor takes the service back.
        CBrowserList list(m_env);
        EXPECT_EQ(m_dde.RegisteredServices(), std::vector<std::string>{"ZPR 1.0"});
    }
    EXPECT_TRUE(m_dde.RegisteredServices().empty());
}
