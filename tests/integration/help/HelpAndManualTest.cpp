// --help of every program and tool, run as a process with no display, no bus and no sound
// server; and the manual pages: groff's and man's warnings, the sections, and the options they
// document against the ones --help lists.

#include "BuiltPrograms.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using zephra::test::EnvironmentChanges;
using zephra::test::RunProcess;
using zephra::test::SProcessRun;

namespace fs = std::filesystem;

struct SProgram
{
    const char* pszName;
    bool bManPage;                  // installed, with a page in docs/man
    std::vector<std::string> wrong; // a command line it refuses ({} when it refuses none)
    int nWrongExit;                 // the exit code of that refusal
};

// Every program the build makes. The tools that print their usage on a refused command line
// print there the same text as for --help.
const SProgram kPrograms[] = {
    {"Engine", true, {}, 0},
    {"ZPR", true, {}, 0},
    {"zprupdate", true, {}, 0},
    {"zephra-encode", true, {"--bogus"}, 2},
    {"zephra-decode", true, {"--bogus"}, 2},
    {"zpr-datafile", true, {"bogus"}, 2},
    {"zephra-user", true, {"--bogus"}, 1},
    {"zephra-listen", true, {"--bogus"}, 2},
    {"zephra-mixer", true, {"bogus"}, 1},
    {"zephra-skin-art", false, {}, 2},
    {"zephra-wizard-art", false, {}, 1},
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own for each run, where every variable a program could write beneath points;
// nothing in it exists, so a program that answers --help leaves it empty.
class CEmptyHome
{
public:
    CEmptyHome()
    {
        std::string strTemplate = (fs::temp_directory_path() / "zephra-help-XXXXXX").string();
        if (mkdtemp(strTemplate.data()))
            m_path = strTemplate;
    }
    ~CEmptyHome()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

    // No display, no bus, no sound server: each one is unset or points at nothing.
    EnvironmentChanges Environment() const
    {
        const std::string strRoot = m_path.string();
        return {
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + strRoot + "/no-bus"},
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + strRoot + "/no-system-bus"},
            {"PULSE_SERVER", "unix:" + strRoot + "/no-pulse"},
            {"HOME", strRoot + "/home"},
            {"XDG_RUNTIME_DIR", strRoot + "/runtime"},
            {"XDG_CONFIG_HOME", strRoot + "/config"},
            {"XDG_DATA_HOME", strRoot + "/data"},
            {"ZEPHRA_HOME", strRoot + "/zephra"},
            {"ZEPHRA_MESSAGES", "console"},
        };
    }

private:
    fs::path m_path;
};

// The option names in a text: words that begin with "-" or "--" and a letter, or with "/" and
// a letter (the programs' own switches), standing at the start or after a blank, a bracket, a
// comma, a bar or a quote.
std::set<std::string> OptionNames(const std::string& strText)
{
    static const std::regex option(R"((?:^|[\s\[(,|"])(--?[A-Za-z][A-Za-z0-9-]*|/[A-Za-z]+))");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(strText.begin(), strText.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string strOut;
    for (const std::string& strName : names)
        strOut += (strOut.empty() ? "" : " ") + strName;
    return strOut;
}

// A troff line as it reads: the macro name, font changes, quotes and "\-" taken out.
std::string PlainTroff(std::string strLine)
{
    strLine = std::regex_replace(strLine, std::regex(R"(^\.[A-Z]+\s*)"), "");
    strLine = std::regex_replace(strLine, std::regex(R"(\\f[BIRP])"), "");
    strLine = std::regex_replace(strLine, std::regex(R"(\\-)"), "-");
    strLine = std::regex_replace(strLine, std::regex("\""), "");
    return strLine;
}

struct SManPage
{
    std::string strTitle;              // the name .TH gives
    std::vector<std::string> sections; // the .SH headings in order
    std::string strNameLine;           // the first line of NAME, as it reads
    std::set<std::string> options;     // the option names of the tags under OPTIONS
    std::set<std::string> seeAlso;     // "name(1)" of SEE ALSO
};

SManPage ReadManPage(const std::string& strText)
{
    SManPage page;
    std::istringstream lines(strText);
    std::string strLine, strSection;
    bool bTagNext = false;
    while (std::getline(lines, strLine))
    {
        if (strLine.rfind(".TH ", 0) == 0)
        {
            std::istringstream words(PlainTroff(strLine));
            words >> page.strTitle;
            continue;
        }
        if (strLine.rfind(".SH ", 0) == 0)
        {
            strSection = PlainTroff(strLine);
            page.sections.push_back(strSection);
            continue;
        }
        if (strLine == ".TP")
        {
            bTagNext = true;
            continue;
        }
        if (strSection == "NAME" && page.strNameLine.empty() && !strLine.empty())
            page.strNameLine = PlainTroff(strLine);
        if (bTagNext && strSection == "OPTIONS")
        {
            for (const std::string& strName : OptionNames(PlainTroff(strLine)))
                page.options.insert(strName);
        }
        if (strSection == "SEE ALSO")
        {
            static const std::regex reference(R"(([A-Za-z][A-Za-z0-9-]*) \((\d)\))");
            const std::string strPlain = PlainTroff(strLine);
            for (auto it = std::sregex_iterator(strPlain.begin(), strPlain.end(), reference);
                 it != std::sregex_iterator(); ++it)
                page.seeAlso.insert((*it)[1].str() + "." + (*it)[2].str());
        }
        bTagNext = false;
    }
    return page;
}

SProcessRun Help(const std::string& strProgram, const char* pszSwitch, const CEmptyHome& home)
{
    return RunProcess({kBuiltPrograms.at(strProgram), pszSwitch}, home.Environment(), 30000);
}

// Each program's usage is printed by its --help: the manual pages are compared with it.
std::string HelpText(const std::string& strProgram)
{
    const CEmptyHome home;
    return Help(strProgram, "--help", home).strOut;
}

TEST(ProgramHelp, TheTableNamesEveryBuiltProgramAndEveryInstalledPage)
{
    std::set<std::string> built, listed, pages, withPage;
    for (const auto& [strName, strPath] : kBuiltPrograms)
        built.insert(strName);
    for (const SProgram& program : kPrograms)
    {
        listed.insert(program.pszName);
        if (program.bManPage)
            withPage.insert(std::string(program.pszName) + ".1");
    }
    for (const std::string& strPage : kInstalledManPages)
        pages.insert(strPage);
    EXPECT_EQ(Joined(listed), Joined(built));
    EXPECT_EQ(Joined(pages), Joined(withPage)) << "docs/man/CMakeLists.txt installs these pages";
    std::set<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(ZEPHRA_MAN_DIR))
    {
        if (entry.path().extension() == ".1")
            inFolder.insert(entry.path().filename().string());
    }
    EXPECT_EQ(Joined(inFolder), Joined(withPage)) << "the pages in " << ZEPHRA_MAN_DIR;
}

TEST(ProgramHelp, AnswersWithItsUsageOnStandardOutputWithoutDisplayBusOrSoundServer)
{
    for (const SProgram& program : kPrograms)
    {
        const std::string strHelp = HelpText(program.pszName);
        for (const char* pszSwitch : {"--help", "-h"})
        {
            SCOPED_TRACE(std::string(program.pszName) + " " + pszSwitch);
            const CEmptyHome home;
            const SProcessRun run = Help(program.pszName, pszSwitch, home);
            EXPECT_EQ(run.nExit, 0) << run.strErr;
            EXPECT_EQ(run.strOut.rfind("usage: " + std::string(program.pszName) + " ", 0), 0u)
                << run.strOut;
            EXPECT_EQ(run.strOut, strHelp);
            EXPECT_EQ(run.strErr, "");
            // Nothing registered, created or copied: --help is all it did.
            EXPECT_TRUE(fs::is_empty(home.Path()));
        }
    }
}

TEST(ProgramHelp, ARefusedCommandLineStillGoesToStandardErrorWithTheSameUsage)
{
    for (const SProgram& program : kPrograms)
    {
        if (program.nWrongExit == 0)
            continue;
        SCOPED_TRACE(program.pszName);
        const std::string strHelp = HelpText(program.pszName);
        const CEmptyHome home;
        std::vector<std::string> argv{kBuiltPrograms.at(program.pszName)};
        argv.insert(argv.end(), program.wrong.begin(), program.wrong.end());
        const SProcessRun run = RunProcess(argv, home.Environment(), 30000);
        EXPECT_EQ(run.nExit, program.nWrongExit);
        EXPECT_EQ(run.strOut, "");
        ASSERT_FALSE(strHelp.empty());
        EXPECT_NE(run.strErr.find(strHelp), std::string::npos) << run.strErr;
    }
}

TEST(ManualPages, FormatWithoutWarnings)
{
    ASSERT_TRUE(fs::exists(ZEPHRA_GROFF)) << "groff is missing (scripts/install-deps.sh)";
    ASSERT_TRUE(fs::exists(ZEPHRA_MAN)) << "man is missing (scripts/install-deps.sh)";
    const CEmptyHome home;
    const EnvironmentChanges environment = {
        {"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"},       {"MANPAGER", "cat"},
        {"PAGER", "cat"},      {"MANOPT", std::nullopt}, {"HOME", home.Path().string()},
    };
    for (const std::string& strPage : kInstalledManPages)
    {
        SCOPED_TRACE(strPage);
        const std::string strPath = (fs::path(ZEPHRA_MAN_DIR) / strPage).string();
        const SProcessRun groff =
            RunProcess({ZEPHRA_GROFF, "-man", "-ww", "-z", strPath}, environment);
        EXPECT_EQ(groff.nExit, 0);
        EXPECT_EQ(groff.strErr, "");
        const SProcessRun man = RunProcess({ZEPHRA_MAN, "--warnings", "-l", strPath}, environment);
        EXPECT_EQ(man.nExit, 0);
        EXPECT_EQ(man.strErr, "");
        EXPECT_NE(man.strOut.find("SYNOPSIS"), std::string::npos);
    }
}

TEST(ManualPages, DocumentTheOptionsThatHelpLists)
{
    const std::vector<std::string> kSections = {"NAME",     "SYNOPSIS",    "DESCRIPTION",
                                                "OPTIONS",  "ENVIRONMENT", "EXIT STATUS",
                                                "EXAMPLES", "SEE ALSO"};
    for (const SProgram& program : kPrograms)
    {
        if (!program.bManPage)
            continue;
        SCOPED_TRACE(program.pszName);
        const std::string strName = program.pszName;
        const SManPage page = ReadManPage(ReadFile(fs::path(ZEPHRA_MAN_DIR) / (strName + ".1")));
        EXPECT_EQ(page.strTitle, strName);
        EXPECT_EQ(page.strNameLine.rfind(strName + " - ", 0), 0u) << page.strNameLine;
        std::size_t nNext = 0;
        for (const std::string& strSection : kSections)
        {
            std::size_t i = nNext;
            while (i < page.sections.size() && page.sections[i] != strSection)
                ++i;
            EXPECT_LT(i, page.sections.size()) << "no " << strSection << " in order";
            nNext = i < page.sections.size() ? i + 1 : nNext;
        }
        // Both ways: an option of --help without its item, and an item of no option --help
        // lists, are drift.
        const std::set<std::string> help = OptionNames(HelpText(strName));
        EXPECT_FALSE(help.empty());
        EXPECT_EQ(Joined(page.options), Joined(help));
        for (const std::string& strReference : page.seeAlso)
            EXPECT_TRUE(fs::exists(fs::path(ZEPHRA_MAN_DIR) / strReference))
                << "SEE ALSO names " << strReference;
    }
}

} // namespace
