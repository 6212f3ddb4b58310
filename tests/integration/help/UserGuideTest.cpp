// The user guide: every local link of its pages, and of the engine's help page beside it,
// reaches a file that is there (a link with a fragment, an id in that page); the start page
// leads to every page; the pages the Help buttons open are there; and a program finds the guide
// of its own tree: the build tree's for a program inside it, the installed one for an installed
// program. ZEPHRA_GUIDE_CHECK_DIR names another guide folder to check (the install test's), and
// ZEPHRA_GUIDE_CHECK_PROGRAM the installed program that must find it.

#include "UserGuide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string EnvValue(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue ? std::string(pszValue) : std::string();
}

fs::path GuideDirectory()
{
    const std::string strDir = EnvValue("ZEPHRA_GUIDE_CHECK_DIR");
    return strDir.empty() ? fs::path(ZEPHRA_GUIDE_BUILD_DIR) : fs::path(strDir);
}

// The engine's help page, where the installed tree has it beside the guide's folder.
fs::path EngineHelpPage()
{
    return (GuideDirectory() / "../../../zephra/engine.html").lexically_normal();
}

std::vector<fs::path> GuidePages()
{
    std::vector<fs::path> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(GuideDirectory()))
    {
        if (entry.path().extension() == ".htm")
            pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The values of every href and src attribute of an HTML text, in either quotes.
std::vector<std::string> LinkTargets(const std::string& strHtml)
{
    static const std::regex kAttribute(R"re(\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re",
                                       std::regex::icase);
    std::vector<std::string> targets;
    for (auto it = std::sregex_iterator(strHtml.begin(), strHtml.end(), kAttribute);
         it != std::sregex_iterator(); ++it)
        targets.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return targets;
}

bool HasScheme(const std::string& strTarget)
{
    static const std::regex kScheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    return std::regex_search(strTarget, kScheme);
}

// What is wrong with one local link of page; empty when it resolves.
std::string CheckLink(const fs::path& page, const std::string& strTarget)
{
    if (strTarget.empty())
        return "an empty link";
    if (strTarget.rfind("file:", 0) == 0)
        return "a file: link (links between the pages are relative)";
    const std::size_t nHash = strTarget.find('#');
    const std::string strPath = strTarget.substr(0, nHash);
    const fs::path target =
        strPath.empty() ? page : (page.parent_path() / strPath).lexically_normal();
    if (!fs::is_regular_file(target))
        return target.string() + " is not there";
    if (nHash == std::string::npos)
        return std::string();
    const std::string strId = strTarget.substr(nHash + 1);
    if (ReadFile(target).find("id=\"" + strId + "\"") == std::string::npos)
        return target.string() + " has no id \"" + strId + "\"";
    return std::string();
}

TEST(UserGuide, EveryLocalLinkResolves)
{
    std::vector<fs::path> pages = GuidePages();
    ASSERT_FALSE(pages.empty()) << GuideDirectory();
    ASSERT_TRUE(fs::is_regular_file(EngineHelpPage())) << EngineHelpPage();
    pages.push_back(EngineHelpPage());
    std::set<fs::path> linkedToGuide;
    for (const fs::path& page : pages)
    {
        for (const std::string& strTarget : LinkTargets(ReadFile(page)))
        {
            if (HasScheme(strTarget) && strTarget.rfind("file:", 0) != 0)
                continue;
            EXPECT_EQ(CheckLink(page, strTarget), "")
                << page.filename() << " links to \"" << strTarget << "\"";
            if (page == EngineHelpPage())
                linkedToGuide.insert((page.parent_path() / strTarget.substr(0, strTarget.find('#')))
                                         .lexically_normal());
        }
    }
    // The engine's Help reaches the guide through its page.
    EXPECT_TRUE(linkedToGuide.count(GuideDirectory().lexically_normal() / "default.htm"))
        << "engine.html does not link to the guide's start page";
}

TEST(UserGuide, TheStartPageLeadsToEveryPage)
{
    std::set<std::string> linked;
    for (const std::string& strTarget : LinkTargets(ReadFile(GuideDirectory() / "default.htm")))
        linked.insert(strTarget.substr(0, strTarget.find('#')));
    for (const fs::path& page : GuidePages())
        EXPECT_TRUE(linked.count(page.filename().string())) << page.filename();
}

TEST(UserGuide, ThePagesTheHelpButtonsOpenAreThere)
{
    // The client's main window, history window, settings and firewall dialogs, and the wizard.
    for (const char* pszPage :
         {"default.htm", "history.htm", "settings.htm", "firewall.htm", "wizard.htm"})
        EXPECT_TRUE(fs::is_regular_file(GuideDirectory() / pszPage)) << pszPage;
}

TEST(UserGuide, AProgramFindsTheGuideOfItsOwnTree)
{
    // A program of the build tree: the build tree's guide.
    EXPECT_EQ(UserGuideDirectoryFor(std::string(ZEPHRA_BUILD_DIR) + "/client/main/ZPR"),
              ZEPHRA_GUIDE_BUILD_DIR);

    // A tree installed elsewhere (with the guide) finds its own; one without it does not.
    const fs::path root = fs::temp_directory_path() / ("zephra-guide-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path guide = root / "with/share/doc/zephra/guide";
    fs::create_directories(guide);
    fs::create_directories(root / "with/bin");
    fs::create_directories(root / "without/bin");
    fs::copy_file(GuideDirectory() / "default.htm", guide / "default.htm");
    EXPECT_EQ(UserGuideDirectoryFor((root / "with/bin/ZPR").string()), guide.string());
    EXPECT_EQ(UserGuideDirectoryFor((root / "without/bin/ZPR").string()).rfind(root.string(), 0),
              std::string::npos);
    fs::remove_all(root);

    const std::string strInstalled = EnvValue("ZEPHRA_GUIDE_CHECK_PROGRAM");
    if (!strInstalled.empty())
    {
        EXPECT_EQ(fs::path(UserGuideDirectoryFor(strInstalled)), GuideDirectory());
    }
}

} // namespace
