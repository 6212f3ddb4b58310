/*
 * Opens history items end to end and checks what the started process really received. The test
 * writes a script that records its working folder and arguments, enters each item in the host's
 * URL table as trusted, and calls Open. The process runs on its own, so the outcome is read back
 * by polling the script's output file. The cases share one folder and one host, so each must call
 * Trust before its own Open.
 */
#include "CHistoryItem.h"
#include "CUrlEntry.h"
#include "CUrlTable.h"
#include "IBrowserAccess.h"
#include "IHistoryHost.h"
#include "drives/Drives.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace zephra::platform;
namespace fs = std::filesystem;

namespace
{

// Reports no user, no dial-up and no successful OpenUrl, so an item that ends up opened here
// cannot owe it to a browser.
class CNoWebHost : public IHistoryHost, public IBrowserAccess
{
public:
    std::int32_t GetConnectionType() const override { return 2; }
    std::string GetDialEntry() const override { return ""; }
    bool IsLocalOnly() const override { return false; }
    std::int32_t GetGender() const override { return 2; }
    CUserHistory* GetCurrentUser() override { return nullptr; }
    IBrowserAccess& Browsers() override { return *this; }
    const CUrlTable* GetUrlTable() const override { return &m_table; }
    bool IsDialUpAvailable() const override { return false; }
    bool HasActiveDialUpConnection() const override { return false; }
    void SetWaitCursor(bool) override {}
    void BringMainWindowToForeground() override {}
    void RunConnectionDialog() override {}
    bool RunDialUpDialog() override { return false; }
    int RunUnknownSignalDialog() override { return IDCANCEL; }
    void StartDatafileUpdate() override {}
    bool GetCurrentBrowser(std::int32_t&, std::string&) const override { return false; }
    void SelectBrowser(const std::string&, std::int32_t) override {}
    std::int32_t ClassifyBrowserPath(const std::string&) const override { return 5; }
    bool OpenUrl(const std::string&, bool) override { return false; }

    // A trusted datafile that holds the item.
    void Trust(const CHistoryItem& item)
    {
        // The test gives its items the same key "k"; clearing first leaves just the latest one, so
        // no earlier target can answer for it.
        m_table.Clear();
        m_table.AddEntry(item.m_strKey.c_str(), "", item.m_strTarget.c_str(), item.m_nKind,
                         item.m_strExtra.c_str(), -1, -1, 2, false, 0);
        m_table.SetTrust(true, "Example Broadcasting");
    }
    CUrlTable m_table;
};

// Waits (bounded, generously for a loaded machine) until the file holds a complete record.
std::string WaitForRecord(const std::string& strPath)
{
    // 200 tries of 50 ms give about ten seconds. The script's redirection creates the file before
    // its text is complete, so the END line is the signal, not the file's existence. A timeout
    // returns an empty string, which fails the caller's comparison.
    for (int i = 0; i < 200; ++i)
    {
        std::ifstream file(strPath);
        std::stringstream text;
        text << file.rdbuf();
        if (text.str().find("END\n") != std::string::npos)
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
}

} // namespace

// A trusted datafile's target and a disc's autorun value, allowed by the user, run as argument
// vectors through the real shell layer: nothing in them is interpreted by a command shell.
TEST(OpenRealShellTest, ProgramAndAutorunStartWithTheirArgumentsAsTheyStand)
{
    std::string strTemplate = (fs::temp_directory_path() / "zephra-run-XXXXXX").string();
    const std::string strDir = mkdtemp(strTemplate.data());
    fs::create_directories(strDir + "/bin");
    {
        // The inner block closes the stream, so the whole script is written before it is started.
        // It shifts its first argument, the output path, away, which keeps that path out of the
        // record.
        std::ofstream script(strDir + "/bin/record");
        script << "#!/bin/sh\nout=\"$1\"; shift\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; "
                  "echo END; } > \"$out\"\n";
    }
    fs::permissions(strDir + "/bin/record", fs::perms::owner_all);
    CRecordingMessageService messages;
    CScopedMessageService scope(&messages);
    CNoWebHost host;

    const std::string strOut = strDir + "/program.txt";
    // A command shell would end the command at the semicolon, create pwned and expand $HOME. Here
    // four arguments must follow the output path: A;touch, the pwned path, two words without its
    // quotes, and $HOME as written.
    CHistoryItem program("k", "",
                         strDir + "/bin/record " + strOut + " A;touch " + strDir +
                             "/pwned \"two words\" $HOME",
                         "", ENTRY_PROGRAM, 0);
    host.Trust(program);
    messages.SetNextAnswer(IDYES);
    program.Open(host);
    ASSERT_TRUE(program.m_bOpened);
    EXPECT_EQ(WaitForRecord(strOut),
              strDir + "/bin\n[A;touch]\n[" + strDir + "/pwned]\n[two words]\n[$HOME]\nEND\n");
    EXPECT_FALSE(fs::exists(strDir + "/pwned"));

    // The disc: a CD-ROM drive whose autorun.inf names the same recorder, relative to its folder.
    const std::string strAutorunOut = strDir + "/autorun.txt";
    std::ofstream(strDir + "/bin/AUTORUN.INF")
        << "[autorun]\r\nopen=record " << strAutorunOut << " `id` x\r\n";
    CFakeDrives drives;
    drives.SetDrive('D', DRIVE_CDROM, strDir);
    CScopedDrives scopeDrives(&drives);
    // With D rooted at the temporary folder, \bin leads to its bin folder, where record is found
    // and which is also the working folder.
    CHistoryItem autorun("k", "", "\\bin", "", ENTRY_CDAUTORUN, 0);
    host.Trust(autorun);
    messages.SetNextAnswer(IDYES);
    autorun.Open(host);
    ASSERT_TRUE(autorun.m_bOpened);
    EXPECT_EQ(WaitForRecord(strAutorunOut), strDir + "/bin\n[`id`]\n[x]\nEND\n");

    // A program that does not exist is the shell-item failure.
    messages.Clear();
    CHistoryItem missing("k", "", strDir + "/bin/none", "", ENTRY_PROGRAM, 0);
    host.Trust(missing);
    missing.Open(host);
    EXPECT_FALSE(missing.m_bOpened);
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].strText, strDir + "/bin/none could not be launched");
    fs::remove_all(strDir);
}
