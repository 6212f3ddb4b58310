// zprupdate's steps on a temporary program directory, with the message boxes recorded.
#include "CLogCapture.h"
#include "CUpdaterApp.h"
#include "InflationBomb.h"
#include "UpdateTestSupport.h"

#include "messages/MessageService.h"

using namespace updatetest;
using namespace zephra::platform;

namespace
{

class UpdaterApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_datafile = m_dir.Path() / "URLDAT10.ZPR";
        m_backup = m_dir.Path() / "URLDAT10.ZP$";
        m_current = Datafile("Current");
        m_new = Datafile("New");
        WriteFile(m_datafile, m_current, -3600);
    }

    // Runs the updater on the source; the boxes it showed.
    std::vector<CRecordingMessageService::SEntry> Run(const std::string& strSource,
                                                      std::vector<int> answers = {},
                                                      const std::string& strWorkingDirectory = {})
    {
        CRecordingMessageService recorder;
        for (int nAnswer : answers)
            recorder.SetNextAnswer(nAnswer);
        CScopedMessageService scoped(&recorder);
        CUpdaterApp::SServices services;
        services.strProgramDirectory = m_dir.Path().string();
        services.strWorkingDirectory = strWorkingDirectory;
        services.fnNotifyClient = [this]
        {
            // The client reloads while the updater waits: the new file is already in place.
            m_notifiedWith.push_back(ReadFile(m_datafile));
            return true;
        };
        CUpdaterApp app(std::move(services));
        EXPECT_FALSE(app.InitInstance(strSource));
        return recorder.Entries();
    }

    static std::vector<std::string> Texts(const std::vector<CRecordingMessageService::SEntry>& e)
    {
        std::vector<std::string> texts;
        for (const auto& entry : e)
            texts.push_back(entry.strText);
        return texts;
    }

    CTempDir m_dir;
    CTempDir m_downloads;
    std::filesystem::path m_datafile, m_backup;
    Bytes m_current, m_new;
    std::vector<Bytes> m_notifiedWith;
};

} // namespace

// The source has offset 0 against the datafile's -3600, so the update goes through with the
// success box alone.
TEST_F(UpdaterApp, ANewerFileIsInstalledWithABackupAndTheClientReloads)
{
    const auto source = m_downloads.Path() / "urldat10.zpr";
    WriteFile(source, m_new);
    const auto boxes = Run(source.string());
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{"The Zephra datafile was successfully updated."}));
    EXPECT_EQ(boxes[0].nType, MB_OK);
    EXPECT_EQ(ReadFile(m_datafile), m_new);
    EXPECT_EQ(ReadFile(m_backup), m_current);
    EXPECT_EQ(m_notifiedWith, std::vector<Bytes>{m_new});
    // The download itself stays where it was.
    EXPECT_EQ(ReadFile(source), m_new);

    // A second installation replaces the backup with the file it replaces.
    const Bytes third = Datafile("Third");
    // The stamp is a minute after that of the first source. A file that counted as not newer would
    // raise the question and, with no answer queued, would not be installed.
    WriteFile(source, third, 60);
    Run(source.string());
    EXPECT_EQ(ReadFile(m_datafile), third);
    EXPECT_EQ(ReadFile(m_backup), m_new);
}

TEST_F(UpdaterApp, NothingHappensForNoSourceOrTheDatafileItself)
{
    // The datafile by its relative name, from the program directory and from below it.
    const auto below = m_dir.Path() / "below";
    std::filesystem::create_directory(below);
    for (const auto& [strSource, strWorkingDirectory] :
         std::vector<std::pair<std::string, std::string>>{
             {"", ""},
             {m_datafile.string(), ""},
             {(m_dir.Path() / "." / "URLDAT10.ZPR").string(), ""},
             {"URLDAT10.ZPR", m_dir.Path().string()},
             {"../URLDAT10.ZPR", below.string()}})
    {
        SCOPED_TRACE(strSource);
        EXPECT_TRUE(Run(strSource, {}, strWorkingDirectory).empty());
        EXPECT_EQ(ReadFile(m_datafile), m_current);
        EXPECT_FALSE(std::filesystem::exists(m_backup));
    }
    // Another name of the same file (a hard link) is the same file too.
    const auto link = m_downloads.Path() / "link.zpr";
    std::filesystem::create_hard_link(m_datafile, link);
    EXPECT_TRUE(Run(link.string()).empty());
    EXPECT_TRUE(m_notifiedWith.empty());
}

TEST_F(UpdaterApp, MissingFilesAreNamed)
{
    const std::string strMissing = (m_downloads.Path() / "nothing.zpr").string();
    EXPECT_EQ(Texts(Run(strMissing)),
              (std::vector<std::string>{strMissing + " could not be opened."}));

    // No datafile: the updater never makes one.
    const auto source = m_downloads.Path() / "new.zpr";
    WriteFile(source, m_new);
    std::filesystem::remove(m_datafile);
    // The source exists here, so the message has to name the datafile as the file that is lacking.
    EXPECT_EQ(Texts(Run(source.string())),
              (std::vector<std::string>{m_datafile.string() + " could not be opened."}));
    EXPECT_FALSE(std::filesystem::exists(m_datafile));
    EXPECT_TRUE(m_notifiedWith.empty());
}

TEST_F(UpdaterApp, AFileThatIsNotNewerNeedsAnExplicitNo)
{
    const auto source = m_downloads.Path() / "old.zpr";
    const std::string strQuestion =
        "This datafile is not newer than the one currently used by Zephra, it is not recommended "
        "to continue the update.\r\rAbort datafile update?";
    struct SCase
    {
        const char* pszName;
        long nOffset; // the source's time against the datafile's
        int nAnswer;  // 0: the default button
        bool bInstalled;
    };
    // The question asks whether to abort, so Yes keeps the old file and No installs. The equal
    // time of -3600 counts as not newer.
    const SCase cases[] = {
        {"older, Yes aborts", -7200, IDYES, false},
        {"older, the default aborts", -7200, 0, false},
        {"same time, Yes aborts", -3600, IDYES, false},
        {"older, No installs", -7200, IDNO, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Each round restores the datafile, its time, the backup and the notification list, so no
        // row depends on what an earlier one installed. Removing a backup that does not exist is
        // no error.
        WriteFile(m_datafile, m_current, -3600);
        std::filesystem::remove(m_backup);
        m_notifiedWith.clear();
        WriteFile(source, m_new, c.nOffset);
        const auto boxes =
            Run(source.string(), c.nAnswer ? std::vector<int>{c.nAnswer} : std::vector<int>{});
        // This must be fatal, since the next lines read the first box.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].strText, strQuestion);
        EXPECT_EQ(boxes[0].strCaption, "Zephra datafile");
        // The type has no default-button flag, so Yes, the first button, is the default and a
        // careless Enter aborts.
        EXPECT_EQ(boxes[0].nType, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(ReadFile(m_datafile), c.bInstalled ? m_new : m_current);
        EXPECT_EQ(std::filesystem::exists(m_backup), c.bInstalled);
        EXPECT_EQ(m_notifiedWith.size(), c.bInstalled ? 1u : 0u);
        // An installation after No shows the question and then the success box; an abort shows the
        // question alone.
        EXPECT_EQ(boxes.size(), c.bInstalled ? 2u : 1u);
    }
}

TEST(UpdaterSource, ARelativeNameIsTakenInTheWorkingFolder)
{
    struct SCase
    {
        const char* pszSource;
        const char* pszWorkingDirectory;
        const char* pszResolved;
    };
    const SCase cases[] = {
        {"URLDAT10.ZPR", "/home/zo\xC3\xAB/Downloads", "/home/zo\xC3\xAB/Downloads/URLDAT10.ZPR"},
        {"Zephra update.zpr", "/tmp/d", "/tmp/d/Zephra update.zpr"},
        {"\xC3\x85ngstr\xC3\xB6m caf\xC3\xA9.ZPR", "/tmp/d",
         "/tmp/d/\xC3\x85ngstr\xC3\xB6m caf\xC3\xA9.ZPR"},
        {"sub/new.zpr", "/tmp/d/", "/tmp/d/sub/new.zpr"},
        {"../new.zpr", "/tmp/d", "/tmp/d/../new.zpr"},
        {"./--help", "/tmp/d", "/tmp/d/./--help"},
        // Nothing is trimmed, unquoted or expanded: these are names in the folder too.
        {" new.zpr ", "/tmp/d", "/tmp/d/ new.zpr "},
        {"\"new.zpr\"", "/tmp/d", "/tmp/d/\"new.zpr\""},
        {"~/new.zpr", "/tmp/d", "/tmp/d/~/new.zpr"},
        {"file:///tmp/new.zpr", "/tmp/d", "/tmp/d/file:///tmp/new.zpr"},
        // An absolute name stands; without a working folder a name stays as given.
        {"/srv/new.zpr", "/tmp/d", "/srv/new.zpr"},
        {"new.zpr", "", "new.zpr"},
        {"", "/tmp/d", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszSource);
        EXPECT_EQ(CUpdaterApp::ResolveSource(c.pszSource, c.pszWorkingDirectory), c.pszResolved);
    }
}

// The name a file manager or a shell passes, in the folder it was opened from: also the
// datafile's own name, which the program directory holds too.
TEST_F(UpdaterApp, ARelativeSourceIsTheCallersFile)
{
    for (const char* pszName : {"URLDAT10.ZPR", "Zephra update.zpr", "\xC3\x85 caf\xC3\xA9.ZPR"})
    {
        SCOPED_TRACE(pszName);
        const Bytes download = Datafile((std::string("Download ") + pszName).c_str());
        WriteFile(m_datafile, m_current, -3600);
        WriteFile(m_downloads.Path() / pszName, download);
        EXPECT_EQ(Texts(Run(pszName, {}, m_downloads.Path().string())),
                  (std::vector<std::string>{"The Zephra datafile was successfully updated."}));
        EXPECT_EQ(ReadFile(m_datafile), download);
        EXPECT_EQ(ReadFile(m_backup), m_current);
    }

    // The process's own current directory when no folder is given.
    const Bytes here = Datafile("Here");
    WriteFile(m_datafile, m_current, -3600);
    WriteFile(m_downloads.Path() / "here.zpr", here);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_downloads.Path());
    const auto boxes = Run("here.zpr");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{"The Zephra datafile was successfully updated."}));
    EXPECT_EQ(ReadFile(m_datafile), here);

    // A name that only the program directory has is not found, and is named as given.
    WriteFile(m_dir.Path() / "download.zpr", m_new);
    EXPECT_EQ(Texts(Run("download.zpr", {}, m_downloads.Path().string())),
              (std::vector<std::string>{"download.zpr could not be opened."}));
    EXPECT_EQ(ReadFile(m_datafile), here);
}

TEST_F(UpdaterApp, FailuresKeepTheCurrentDatafile)
{
    // A source that cannot be read as a file, one that is no datafile, and a backup that cannot
    // be written (a folder in its place).
    const auto folder = m_downloads.Path() / "folder.zpr";
    std::filesystem::create_directories(folder);
    const auto damaged = m_downloads.Path() / "damaged.zpr";
    const Bytes cut(m_new.begin(), m_new.begin() + static_cast<long>(m_new.size() / 2));
    WriteFile(damaged, cut);
    const auto good = m_downloads.Path() / "good.zpr";
    WriteFile(good, m_new);

    EXPECT_EQ(Texts(Run(folder.string())), (std::vector<std::string>{"Error saving file!"}));
    EXPECT_EQ(Texts(Run(damaged.string())),
              (std::vector<std::string>{damaged.string() +
                                        " is not a usable Zephra datafile (the file is "
                                        "incomplete). The current datafile is kept."}));
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    EXPECT_FALSE(std::filesystem::exists(m_backup));

    std::filesystem::create_directories(m_backup / "inside");
    EXPECT_EQ(Texts(Run(good.string())), (std::vector<std::string>{"Error saving file!"}));
    EXPECT_EQ(ReadFile(m_datafile), m_current);
    EXPECT_TRUE(m_notifiedWith.empty());
}

// A refused source is named with the reason in words, one full stop at the end of each sentence;
// the loader's own message (the zlib code) goes to the diagnostics.
TEST_F(UpdaterApp, ARefusedFileSaysWhyInWords)
{
    const Bytes good = Datafile("New");
    Bytes scribbled = good;
    for (std::size_t i = 8; i < scribbled.size(); i += 3)
        scribbled[i] ^= 0x5A;
    // A whole zlib stream of a table image that promises two entries and holds one.
    Bytes shortImage = CDatafileWriter::BuildImage({Entry("1", "t", "x")});
    shortImage[4] = 2;
    Bytes damagedImage;
    std::string strError;
    ASSERT_TRUE(CDatafileWriter::Compose(shortImage, 0x00020001, damagedImage, strError));

    struct SCase
    {
        const char* pszName;
        Bytes bytes;
        const char* pszWords;
        const char* pszLogged; // what the diagnostics hold of the loader's message
    };
    const std::vector<SCase> cases = {
        {"empty", {}, "the file is empty", "not compatible"},
        {"two bytes", {0x01, 0x00}, "the file is incomplete", "not compatible"},
        {"version only", Bytes(good.begin(), good.begin() + 4), "the file is incomplete",
         "(ZLib: inflate error: -5)"},
        {"last byte missing", Bytes(good.begin(), good.end() - 1), "the file is incomplete",
         "(ZLib: inflate error: -5)"},
        {"scribbled body", scribbled, "the file is damaged", "(ZLib: inflate error: -3)"},
        {"image cut short", damagedImage, "the file is damaged", "is damaged"},
        {"inflates past the bound", InflationBomb(std::size_t{1} << 30), "the file is damaged",
         "is damaged"},
        {"later version", Datafile("Later", 0x00020002),
         "the file is of a version this Zephra cannot read", "not compatible"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const auto source = m_downloads.Path() / "download.zpr";
        WriteFile(source, c.bytes);
        zephra::test::CLogCapture log;
        EXPECT_EQ(Texts(Run(source.string())),
                  (std::vector<std::string>{source.string() + " is not a usable Zephra datafile (" +
                                            c.pszWords + "). The current datafile is kept."}));
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("zephra.files: zprupdate: refused " + source.string(), 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find(c.pszLogged), std::string::npos) << lines[0];
        EXPECT_EQ(ReadFile(m_datafile), m_current);
    }
}
