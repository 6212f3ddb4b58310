// The publisher's tool, run as its own process, and the datafiles the build makes with it.

#include "CUrlTable.h"
#include "CheckCode.h"
#include "ChildProcess.h"
#include "DatafileTestSupport.h"
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace datafiletest;

namespace
{

using SRun = zephra::test::SProcessRun;

// Each test runs on a fixture object of its own, so the files one test puts in m_dir are not there
// for the next.
class ZprDatafileTool : public ::testing::Test
{
protected:
    // The arguments follow the tool's own path, and the environment is left as it is. Tests that
    // need other trusted keys call RunProcess themselves with a set of environment changes.
    SRun Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {ZPR_DATAFILE_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        return zephra::test::RunProcess(argv);
    }

    CTempDir m_dir;
};

// No line end here, so that a test can append a further column name. The constants below are built
// from this one, so it has to stay above them: within a file such objects are initialised in
// order.
const std::string kColumns = "code\ttarget\ttitle\textra\tkind\tlow\thigh\tgender\tflag\tvalue";
const std::string kHeader = kColumns + "\n";
// dump adds each key's broadcast code; build takes that column and ignores it.
const std::string kDumpHeader = kColumns + "\tbroadcast\n";

// The fields of one line of a table.
std::vector<std::string> Fields(const std::string& strLine)
{
    // Starting with one empty field makes n tabs give n + 1 fields, empty ones included: "a\t\tb"
    // gives "a", "" and "b", and a tab at the end gives a last empty field.
    std::vector<std::string> fields(1);
    for (const char ch : strLine)
    {
        if (ch == '\t')
            fields.emplace_back();
        else
            fields.back() += ch;
    }
    return fields;
}

// The rows cover what could be lost on the way: a code given twice, an empty code, both ends of
// the 32-bit range, a single-byte accent beside a UTF-8 one, a carriage return inside a title and
// a code that is no number. In these rows the broadcast code is a 9, the code, and the last digit
// of the sum of those digits: for 12345 that is 9+1+2+3+4+5 = 24, hence 9123454.
TEST_F(ZprDatafileTool, BuildThenDumpGivesTheTableBack)
{
    // The dump's own form, broadcast codes included: build reads it back unchanged.
    const std::string strTable =
        kDumpHeader +
        "12345\thttp://www.example.com/w\tFor women\t\turl\t-1\t-1\t1\t0\t0\t9123454\n"
        "12345\thttp://www.example.com/\tExample home page\t\turl\t-1\t-1\t2\t0\t0\t9123454\n"
        "\t\t\t\turl\t-1\t-1\t2\t0\t0\t99\n"
        "3001\t\\media\\trailer.mpg\tTrailer\tInsert the "
        "CD-ROM.\tcdfile\t0\t100\t0\t1\t-7\t930013\n"
        "3002\t\\setup\tSetup\t\tcdautorun\t-2147483648\t2147483647\t2\t0\t2147483647\t930024\n"
        "4001\t/opt/viewer /show Intro\tR\xE9sum\xE9 "
        "caf\xC3\xA9\t\tprogram\t-1\t-1\t2\t0\t0\t940014\n"
        "4002\tx\tcarriage\rreturn inside\t\\\tunresolved\t-1\t-1\t2\t0\t0\t940025\n"
        "5001\taol://1234:5678\tMembers\thttp://www.example.com/"
        "m\taolurl\t-1\t-1\t2\t1\t0\t950015\n"
        "tv-1\thttp://www.example.com/tv\tNo broadcast\t\turl\t-1\t-1\t2\t0\t0\t-\n";
    const std::string strOut = m_dir.File("URLDAT10.ZPR");
    SRun build = Run({"build", m_dir.Write("table.tsv", strTable), strOut});
    ASSERT_EQ(0, build.nExit) << build.strErr;

    const std::string strFile = ReadFile(strOut);
    ASSERT_GE(strFile.size(), 6u);
    // The length is passed because the expected bytes contain zeros; without it the string would
    // end after the first byte. A plain build starts with 1, one with --earlier with 0.
    EXPECT_EQ(std::string("\x01\x00\x02\x00", 4), strFile.substr(0, 4));

    SRun dump = Run({"dump", strOut});
    EXPECT_EQ(0, dump.nExit) << dump.strErr;
    EXPECT_EQ(strTable, dump.strOut);

    // The client reads the same table from it.
    zephra::platform::CRecordingMessageService messages;
    // The scope holds the recorder's address, so the recorder is declared first and outlives it.
    zephra::platform::CScopedMessageService scope(&messages);
    CUrlTable table;
    table.Load(strOut.c_str());
    // The test gets no result from Load, so a clean load shows in no message having been recorded.
    EXPECT_TRUE(messages.Entries().empty());
    ASSERT_EQ(9u, table.GetCount());
    // Two rows share this broadcast code. Gender 1 gets the first, which is for gender 1; gender 0
    // does not fit that row and gets the second, whose gender is 2.
    EXPECT_EQ("For women", table.Lookup("9123454", -1, 1)->m_strTitle);
    EXPECT_EQ("Example home page", table.Lookup("9123454", -1, 0)->m_strTitle);
    // Entries count from 0 without the header, so index 3 is the row of code 3001, with value -7
    // and flag 1.
    EXPECT_EQ(-7, table.GetAt(3)->m_nValue);
    EXPECT_TRUE(table.GetAt(3)->m_bFlag);

    // Each broadcast code the dump shows is one the client accepts and resolves to its line's
    // entry, looked up with a value and gender that entry admits.
    std::size_t nStart = dump.strOut.find('\n') + 1;
    // The entry index and the dump's lines advance together, which relies on the dump keeping the
    // order of the table. nStart already stands after the header line.
    for (std::size_t i = 0; i < table.GetCount(); ++i)
    {
        const std::size_t nEnd = dump.strOut.find('\n', nStart);
        ASSERT_NE(std::string::npos, nEnd);
        const std::vector<std::string> fields = Fields(dump.strOut.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
        // The ten table columns and the broadcast code; the assertion also guards the use of
        // fields[10] below.
        ASSERT_EQ(11u, fields.size());
        SCOPED_TRACE(fields[0]);
        // A dash means that the code has no broadcast form. Only "tv-1" may have one, so a dash on
        // another row fails here.
        if (fields[10] == "-")
        {
            EXPECT_EQ("tv-1", fields[0]);
            continue;
        }
        EXPECT_TRUE(CheckCode(fields[10].c_str()));
        const CUrlEntry& line = *table.GetAt(i);
        // The row's own low bound serves as the value, since it lies within the row's range. The
        // title is compared as well as the code because the two 12345 rows differ in title and
        // gender, not in code.
        const CUrlEntry* pEntry = table.Lookup(fields[10].c_str(), line.m_nLow, line.m_nGender);
        ASSERT_NE(nullptr, pEntry);
        EXPECT_EQ(line.m_strCode, pEntry->m_strCode);
        EXPECT_EQ(line.m_strTitle, pEntry->m_strTitle);
    }
}

// The header's "Title" shows that case does not matter in column names, and the empty second line
// that blank lines are skipped. Had the carriage returns been kept, they would spoil the last
// column, value.
TEST_F(ZprDatafileTool, BuildAcceptsKindNumbersColumnsInAnyOrderAndCrLf)
{
    const std::string strTable =
        "Title\tcode\tkind\ttarget\textra\tlow\thigh\tgender\tflag\tvalue\r\n"
        "Home\t12345\t0\thttp://h.example/\t\t-1\t-1\t2\t0\t0\r\n"
        "\r\n"
        "AOL\t5001\t5\taol://1\thttp://a.example/\t-1\t-1\t2\t0\t0\r\n";
    const std::string strOut = m_dir.File("out.zpr");
    SRun build = Run({"build", "--earlier", m_dir.Write("t.tsv", strTable), strOut});
    ASSERT_EQ(0, build.nExit) << build.strErr;
    EXPECT_EQ(std::string("\x00\x00\x02\x00", 4), ReadFile(strOut).substr(0, 4));
    SRun dump = Run({"dump", strOut});
    EXPECT_EQ(0, dump.nExit);
    // The dump uses its own column order and writes kinds by name: 0 comes back as url and 5 as
    // aolurl.
    EXPECT_EQ(kDumpHeader +
                  "12345\thttp://h.example/\tHome\t\turl\t-1\t-1\t2\t0\t0\t9123454\n"
                  "5001\taol://1\tAOL\thttp://a.example/\taolurl\t-1\t-1\t2\t0\t0\t950015\n",
              dump.strOut);
}

// A dump that could not be built back into the same file fails, though it prints what it can.
TEST_F(ZprDatafileTool, DumpFailsWhenItsOutputCannotBeRebuilt)
{
    struct SCase
    {
        const char* pszName;
        CImage image;
        const char* pszRow;
        const char* pszWarning;
    };
    // These files are put together by hand because build could not make them: it refuses kind 6,
    // and a tab in a table's field would start a new column.
    const SCase cases[] = {
        {"kind unknown to the client", CImage().Int(1).Int(1).Entry("1", "t", "x", "", 6),
         "1\tt\tx\t\t6\t-1\t-1\t2\t0\t0\t910\n", "kind outside 0 to 5"},
        {"tab in a title", CImage().Int(1).Int(1).Entry("1", "t", "a\tb", "", 0),
         "1\tt\ta b\t\turl\t-1\t-1\t2\t0\t0\t910\n", "tabs or line breaks"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const Bytes file = MakeDatafile(c.image.Get());
        SRun dump = Run({"dump", m_dir.Write("f.zpr", file)});
        EXPECT_EQ(1, dump.nExit);
        // The rows still have all their columns: the unknown kind appears as its number, and the
        // tab in the title becomes a space.
        EXPECT_EQ(kDumpHeader + c.pszRow, dump.strOut);
        EXPECT_NE(std::string::npos, dump.strErr.find(c.pszWarning)) << dump.strErr;
    }
}

TEST_F(ZprDatafileTool, BadTablesAreRefusedWithTheLineAndNothingIsWritten)
{
    const std::string strRow = "1\tt\tT\t\turl\t-1\t-1\t2\t0\t0\n";
    struct SCase
    {
        const char* pszName;
        // Owned strings, since most tables are joined from parts and the joined temporaries are
        // gone once the array is built.
        std::string strTable;
        std::string strError;
    };
    // Several cases sit just past a limit: 2147483648 is one more than a signed 32-bit number
    // holds, gender ends at 2 and flag at 1. "1x" starts as a number, so reading only its leading
    // digits would wrongly accept it.
    const SCase cases[] = {
        {"empty file", "", "line 1: missing header line"},
        {"missing column in header", "code\ttarget\ttitle\textra\tkind\tlow\thigh\tgender\tflag\n",
         "line 1: missing column \"value\""},
        {"unknown column", kColumns + "\tx\n", "line 1: unknown column \"x\""},
        {"broadcast column twice", kColumns + "\tbroadcast\tBroadcast\n",
         "line 1: column \"Broadcast\" given twice"},
        {"missing column in a row", kHeader + strRow + "2\tt\tT\turl\t-1\t-1\t2\t0\t0\n",
         "line 3: expected 10 columns, found 9"},
        {"extra column in a row", kHeader + "2\tt\tT\t\turl\t-1\t-1\t2\t0\t0\t\n",
         "line 2: expected 10 columns, found 11"},
        {"kind neither number nor name", kHeader + strRow + "2\tt\tT\t\tweb\t-1\t-1\t2\t0\t0\n",
         "line 3: kind \"web\""},
        {"kind out of range", kHeader + "2\tt\tT\t\t6\t-1\t-1\t2\t0\t0\n", "line 2: kind \"6\""},
        {"low beyond 32 bits", kHeader + "2\tt\tT\t\turl\t2147483648\t-1\t2\t0\t0\n",
         "line 2: low \"2147483648\" is not a number"},
        {"high not a number", kHeader + "2\tt\tT\t\turl\t-1\t1x\t2\t0\t0\n",
         "line 2: high \"1x\" is not a number"},
        {"gender out of range", kHeader + "2\tt\tT\t\turl\t-1\t-1\t3\t0\t0\n",
         "line 2: gender \"3\" is not a number from 0 to 2"},
        {"flag out of range", kHeader + "2\tt\tT\t\turl\t-1\t-1\t2\t2\t0\n",
         "line 2: flag \"2\" is not a number from 0 to 1"},
        {"value empty", kHeader + "2\tt\tT\t\turl\t-1\t-1\t2\t0\t\n", "line 2: value \"\""},
    };
    const std::string strOut = m_dir.File("keep.zpr");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Written afresh for each case, so that a case which did overwrite the output cannot
        // affect the next one.
        m_dir.Write("keep.zpr", std::string("previous"));
        SRun build = Run({"build", m_dir.Write("bad.tsv", c.strTable), strOut});
        EXPECT_EQ(1, build.nExit);
        EXPECT_NE(std::string::npos, build.strErr.find(c.strError)) << build.strErr;
        EXPECT_EQ("previous", ReadFile(strOut));
        // No temporary file is left beside the output.
        std::size_t nFiles = 0;
        // The empty name gives the folder itself. The count stays at two because each case reuses
        // the name bad.tsv.
        for ([[maybe_unused]] const auto& item :
             std::filesystem::directory_iterator(m_dir.File("")))
            ++nFiles;
        EXPECT_EQ(2u, nFiles); // keep.zpr, bad.tsv
    }
}

TEST_F(ZprDatafileTool, CheckLoadsAsTheClientDoes)
{
    const std::string strGood = m_dir.File("good.zpr");
    ASSERT_EQ(0, Run({"build", m_dir.Write("t.tsv", kHeader + "1\tt\tT\t\turl\t-1\t-1\t2\t0\t0\n"),
                      strGood})
                     .nExit);
    SRun good = Run({"check", strGood});
    EXPECT_EQ(0, good.nExit);
    // A file without a signature passes the check and is only reported as unsigned. One signed
    // with an unknown key fails it, as the minisign test shows.
    EXPECT_EQ("1 entries\nunsigned\n", good.strOut);

    const std::string strFile = ReadFile(strGood);
    struct SCase
    {
        const char* pszName;
        std::string strPath;
        std::string strOut;
    };
    // The files are written while the array is built, so they exist before the first run, and
    // cut.zpr is still there for the dump after the loop. Without its last byte the compressed
    // data never ends, which zlib reports as -5, its buffer error.
    const SCase cases[] = {
        {"truncated", m_dir.Write("cut.zpr", strFile.substr(0, strFile.size() - 1)),
         "message: ZLib: inflate error: -5\n0 entries\n"},
        {"incompatible",
         m_dir.Write("v.zpr", std::string("\x02\x00\x02\x00", 4) + strFile.substr(4)),
         "message: The ZPR-datafile is not compatible with this version of Zephra.\n0 entries\n"},
        {"missing", m_dir.File("none.zpr"),
         "message: " + m_dir.File("none.zpr") + " could not be opened.\n0 entries\n"},
        {"bomb", m_dir.Write("bomb.zpr", MakeZeroBomb(1024)),
         "message: The ZPR-datafile is damaged and could not be read.\n0 entries\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SRun run = Run({"check", c.strPath});
        EXPECT_EQ(1, run.nExit);
        EXPECT_EQ(c.strOut, run.strOut);
    }
    EXPECT_EQ(1, Run({"dump", m_dir.File("cut.zpr")}).nExit);
    // Exit code 2 means a wrong command line, 1 that the command was understood but failed.
    EXPECT_EQ(2, Run({}).nExit);
    EXPECT_EQ(2, Run({"build", "only-one"}).nExit);
}

// keygen, sign and verify, and Debian's minisign reading what they make and the other way round.
TEST_F(ZprDatafileTool, KeysAndSignaturesInteroperateWithMinisign)
{
    const std::string strSecret = m_dir.File("radio.key"), strPublic = m_dir.File("radio.pub");
    SRun keygen = Run({"keygen", "--comment", "Radio Example", strSecret, strPublic});
    ASSERT_EQ(0, keygen.nExit) << keygen.strErr;
    struct stat st;
    ASSERT_EQ(0, stat(strSecret.c_str(), &st));
    // The mask removes the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0u, ReadFile(strPublic).rfind("untrusted comment: Radio Example\n", 0));
    // An existing key is never overwritten.
    const std::string strKeyBefore = ReadFile(strSecret);
    // The public key's path is free here, yet the command fails as a whole and leaves no public
    // key without its secret half.
    EXPECT_EQ(1, Run({"keygen", strSecret, m_dir.File("other.pub")}).nExit);
    EXPECT_EQ(strKeyBefore, ReadFile(strSecret));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("other.pub")));

    const std::string strFile =
        m_dir.Write("URLDAT10.ZPR", MakeDatafile(CImage().Int(1).Int(0).Get()));
    SRun sign = Run({"sign", strSecret, strFile});
    ASSERT_EQ(0, sign.nExit) << sign.strErr;
    SRun verify = Run({"verify", "--key", strPublic, strFile});
    EXPECT_EQ(0, verify.nExit) << verify.strErr;
    EXPECT_EQ(strFile + ": signed by Radio Example\n", verify.strOut);
    SRun minisign =
        zephra::test::RunProcess({MINISIGN_PROGRAM, "-V", "-p", strPublic, "-m", strFile});
    EXPECT_EQ(0, minisign.nExit) << minisign.strErr;

    // The keys this machine trusts: the share folder's and the user's.
    const std::string strShare = m_dir.File("share");
    std::filesystem::create_directories(strShare + "/keys");
    // Both places point into the temporary folder, where no key lies yet, so keys installed on the
    // machine cannot change the result. Copying the public key into the share folder further down
    // is what turns the same environment into one that trusts it.
    const zephra::test::EnvironmentChanges trustNothing = {
        {"ZEPHRA_SHARE", strShare}, {"XDG_CONFIG_HOME", m_dir.File("config")}};
    SRun untrusted = zephra::test::RunProcess({ZPR_DATAFILE_TOOL, "verify", strFile}, trustNothing);
    EXPECT_EQ(1, untrusted.nExit);
    EXPECT_NE(std::string::npos, untrusted.strErr.find("is not among the trusted publisher keys"))
        << untrusted.strErr;
    EXPECT_EQ(1,
              zephra::test::RunProcess({ZPR_DATAFILE_TOOL, "check", strFile}, trustNothing).nExit);
    std::filesystem::copy_file(strPublic, strShare + "/keys/radio.pub");
    SRun check = zephra::test::RunProcess({ZPR_DATAFILE_TOOL, "check", strFile}, trustNothing);
    EXPECT_EQ(0, check.nExit);
    EXPECT_EQ("0 entries\nsigned by Radio Example\n", check.strOut);

    // minisign's own key pair and signature, checked by verify.
    const std::string strTheirs = m_dir.File("m.pub"), strTheirSecret = m_dir.File("m.key");
    // -W makes a key without a password; otherwise minisign would ask for one.
    ASSERT_EQ(0, zephra::test::RunProcess(
                     {MINISIGN_PROGRAM, "-G", "-W", "-p", strTheirs, "-s", strTheirSecret})
                     .nExit);
    // minisign writes its signature to the file's name plus .minisig, replacing the one made
    // above, so the next verify needs minisign's public key.
    ASSERT_EQ(
        0, zephra::test::RunProcess({MINISIGN_PROGRAM, "-S", "-s", strTheirSecret, "-m", strFile})
               .nExit);
    verify = Run({"verify", "--key", strTheirs, strFile});
    EXPECT_EQ(0, verify.nExit) << verify.strErr;
    // The signer's name is here the key file's name without its extension, while the key made with
    // --comment gave its comment.
    EXPECT_EQ(strFile + ": signed by m\n", verify.strOut);
    // A file changed after signing, and one without a signature, fail.
    std::filesystem::copy_file(strFile + ".minisig", m_dir.File("changed.zpr.minisig"));
    // One byte more than was signed. The signature was copied under the matching name, so verify
    // finds it and fails on the contents.
    const std::string strChanged = m_dir.Write("changed.zpr", ReadFile(strFile) + "x");
    verify = Run({"verify", "--key", strTheirs, strChanged});
    EXPECT_EQ(1, verify.nExit);
    EXPECT_NE(std::string::npos, verify.strErr.find("does not match the file")) << verify.strErr;
    EXPECT_EQ(1, Run({"verify", "--key", strTheirs, m_dir.Write("plain.zpr", "x")}).nExit);
    // zpr-datafile signs with minisign's secret key too.
    ASSERT_EQ(0, Run({"sign", strTheirSecret, strChanged}).nExit);
    EXPECT_EQ(0,
              zephra::test::RunProcess({MINISIGN_PROGRAM, "-V", "-p", strTheirs, "-m", strChanged})
                  .nExit);
    EXPECT_EQ(2, Run({"sign", strSecret}).nExit);
    EXPECT_EQ(2, Run({"verify", "--bogus", strFile}).nExit);
}

// A program outside the build tree trusts the keys of the tree it is installed in, found from
// its own folder, and never the build tree's.
TEST_F(ZprDatafileTool, AnInstalledToolTrustsItsOwnTreesKeys)
{
    const std::filesystem::path bin = m_dir.File("usr/bin");
    const std::filesystem::path share = bin / ZEPHRA_SHARE_FROM_BIN;
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share / "keys");
    const std::string strTool = (bin / "zpr-datafile").string();
    // A real copy puts the program's own folder inside the temporary tree, from where it has to
    // find the share folder.
    std::filesystem::copy_file(ZPR_DATAFILE_TOOL, strTool);
    // ZEPHRA_SHARE gets no value, as it would otherwise name the share folder and the search from
    // the program's folder would not be tested.
    const zephra::test::EnvironmentChanges environment = {
        {"ZEPHRA_SHARE", std::nullopt}, {"XDG_CONFIG_HOME", m_dir.File("config")}};
    const auto run = [&](const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {strTool};
        argv.insert(argv.end(), args.begin(), args.end());
        return zephra::test::RunProcess(argv, environment);
    };
    // The public key is written straight into the tree's key folder, so it is trusted as soon as
    // it is made.
    const std::string strKey = (share / "keys/tree.pub").string();
    ASSERT_EQ(0, run({"keygen", "--comment", "Tree", m_dir.File("tree.key"), strKey}).nExit);

    // The build tree's own shipped datafile, signed with the build tree's key: unknown here.
    const std::string strShipped = std::string(ZEPHRA_SHARE_BUILD_DIR) + "/OFFLINE.ZPR";
    // Working on a copy leaves the build's own file and signature alone when the copy is signed
    // again below.
    const std::string strCopy = m_dir.Write("OFFLINE.ZPR", ReadFile(strShipped));
    std::filesystem::copy_file(strShipped + ".minisig", strCopy + ".minisig");
    SRun verify = run({"verify", strCopy});
    EXPECT_EQ(1, verify.nExit);
    EXPECT_NE(std::string::npos, verify.strErr.find("is not among the trusted publisher keys"))
        << verify.strErr;
    // Signed with the tree's key: trusted.
    ASSERT_EQ(0, run({"sign", m_dir.File("tree.key"), strCopy}).nExit);
    verify = run({"verify", strCopy});
    EXPECT_EQ(0, verify.nExit) << verify.strErr;
    EXPECT_EQ(strCopy + ": signed by Tree\n", verify.strOut);
}

// The datafiles the build makes: every entry loads, the demo's codes pass the check and lead to
// local pages that exist.
TEST(ShippedDatafiles, LoadCleanlyAndTheDemoCodesOpenLocalPages)
{
    zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    const std::string strShare = ZEPHRA_SHARE_BUILD_DIR;

    CUrlTable sample;
    sample.Load((strShare + "/URLDAT10.ZPR").c_str());
    EXPECT_TRUE(messages.Entries().empty());
    EXPECT_GT(sample.GetCount(), 0u);
    ASSERT_NE(nullptr, sample.Lookup("9123454", -1, 2));
    // Signed with the build tree's key, whose public half the build tree's programs trust.
    EXPECT_TRUE(sample.IsTrusted());
    EXPECT_EQ("Zephra", sample.GetPublisher());

    CUrlTable demo;
    demo.Load((strShare + "/OFFLINE.ZPR").c_str());
    // The recorder is shared by both loads, so this still covers the first table as well.
    EXPECT_TRUE(messages.Entries().empty());
    EXPECT_TRUE(demo.IsTrusted());
    const char* const codes[] = {"910011", "910022", "910033", "910044", "910055"};
    // Together with the lookups below, this catches an additional entry that no code in the list
    // would reach.
    EXPECT_EQ(std::size(codes), demo.GetCount());
    for (const char* pszCode : codes)
    {
        SCOPED_TRACE(pszCode);
        EXPECT_TRUE(CheckCode(pszCode));
        const CUrlEntry* pEntry = demo.Lookup(pszCode, -1, 2);
        ASSERT_NE(nullptr, pEntry);
        EXPECT_EQ(ENTRY_URL, pEntry->m_nKind);
        const std::string strPrefix = "file://" + strShare + "/demo/";
        ASSERT_EQ(0u, pEntry->m_strTarget.rfind(strPrefix, 0)) << pEntry->m_strTarget;
        EXPECT_TRUE(std::filesystem::is_regular_file(pEntry->m_strTarget.substr(7)));
        EXPECT_FALSE(pEntry->m_strTitle.empty());
    }
}

} // namespace
