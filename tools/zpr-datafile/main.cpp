// zpr-datafile: the publisher's tool that makes datafiles from readable tables and back.

#include "CDatafileWriter.h"
#include "CTableText.h"
#include "CUrlTable.h"
#include "DatafileFormat.h"
#include "FileIo.h"
#include "ToolOptions.h"
#include "messages/MessageService.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using zephra::platform::CRecordingMessageService;
using zephra::platform::CScopedMessageService;

namespace
{

// The exit code tells a script which kind of problem it met: 1 when the work itself failed, 2 when
// the command line fits none of the usage's forms.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string Usage()
{
    // snprintf cuts the text at 767 characters without an error here, so the buffer has to grow
    // with the usage.
    char szUsage[768];
    std::snprintf(szUsage, sizeof szUsage,
                  "usage: zpr-datafile build [--earlier] TABLE OUT\n"
                  "       zpr-datafile dump FILE\n"
                  "       zpr-datafile check FILE\n"
                  "build   makes a datafile from a tab-separated table (version word 0x%08X,\n"
                  "        or 0x%08X with --earlier)\n"
                  "dump    prints a datafile's table in the same form\n"
                  "check   loads a datafile as the client does; fails when the client would\n"
                  "        show a message\n"
                  "options:\n"
                  "  --earlier    (build) write the earlier version of the format\n"
                  "  -h, --help   show this text\n",
                  kDatafileVersionCurrent, kDatafileVersionEarlier);
    return szUsage;
}

// A command line that is not one of the usage's: the usage goes to standard error.
void PrintUsageError()
{
    std::fputs(Usage().c_str(), stderr);
}

// A message text as one line of output.
std::string OneLine(std::string strText)
{
    // Looping takes off a whole run of trailing breaks, so a text ending in CR LF loses both;
    // breaks inside the text stay.
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

// The option may stand before, between or after the paths, and each other word counts as a path.
// The input goes through in stages, table bytes to entries to image to file, and the output is
// touched only by the last one, so a bad table leaves an existing OUT as it was.
int Build(const std::vector<std::string>& args)
{
    bool bEarlier = false;
    std::vector<std::string> paths;
    for (const std::string& strArg : args)
    {
        if (strArg == "--earlier")
            bEarlier = true;
        else
            paths.push_back(strArg);
    }
    if (paths.size() != 2)
    {
        PrintUsageError();
        return kExitUsage;
    }
    const std::string& strTable = paths[0];
    const std::string& strOut = paths[1];

    std::vector<std::uint8_t> table;
    std::string strError;
    if (!ReadWholeFile(strTable, table))
    {
        std::fprintf(stderr, "zpr-datafile: cannot read %s\n", strTable.c_str());
        return kExitFailed;
    }
    const std::string strText(table.begin(), table.end());
    std::vector<CUrlEntry> entries;
    if (!CTableText::Parse(strText, entries, strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s; nothing written\n", strTable.c_str(),
                     strError.c_str());
        return kExitFailed;
    }
    std::vector<std::uint8_t> file;
    const std::uint32_t nVersion = bEarlier ? kDatafileVersionEarlier : kDatafileVersionCurrent;
    // The || stops at the first failure: a failed Compose keeps the write from running, and
    // strError then holds the reason from the step that failed.
    if (!CDatafileWriter::Compose(CDatafileWriter::BuildImage(entries), nVersion, file, strError) ||
        !WriteFileAtomically(strOut, {std::span<const std::uint8_t>(file)}, PublicFileMode(),
                             strError))
    {
        std::fprintf(stderr, "zpr-datafile: %s\n", strError.c_str());
        return kExitFailed;
    }
    std::printf("%s: %zu entries, version 0x%08X\n", strOut.c_str(), entries.size(), nVersion);
    return kExitOk;
}

int Dump(const std::string& strPath)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(strPath, bytes))
    {
        std::fprintf(stderr, "zpr-datafile: %s could not be opened.\n", strPath.c_str());
        return kExitFailed;
    }
    // A file too short for the version word leaves 0 here, so neither known version may be 0. The
    // refusal below also keeps the size subtraction for Parse from wrapping below zero.
    std::uint32_t nVersion = 0;
    // The word is stored low byte first, whatever the machine: bytes 78 56 34 12 (hex) give
    // 0x12345678.
    if (bytes.size() >= kDatafileVersionSize)
        nVersion =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (nVersion != kDatafileVersionCurrent && nVersion != kDatafileVersionEarlier)
    {
        std::fprintf(stderr, "zpr-datafile: %s: %s\n", strPath.c_str(), kTextDatafileIncompatible);
        return kExitFailed;
    }
    CRecordingMessageService messages;
    CUrlTable table;
    {
        // Parse reports trouble through the message service, so the recorder stands in for it just
        // while the parse runs.
        CScopedMessageService scope(&messages);
        table.Parse(bytes.data() + kDatafileVersionSize, bytes.size() - kDatafileVersionSize,
                    nVersion);
    }
    // One message is enough to fail the dump, and it does so before anything reaches standard
    // output.
    if (!messages.Entries().empty())
    {
        for (const auto& message : messages.Entries())
            std::fprintf(stderr, "zpr-datafile: %s: %s\n", strPath.c_str(),
                         OneLine(message.strText).c_str());
        return kExitFailed;
    }
    std::vector<CUrlEntry> entries;
    entries.reserve(table.GetCount());
    for (std::size_t i = 0; i < table.GetCount(); ++i)
        entries.push_back(*table.GetAt(i));
    bool bAltered = false;
    const std::string strOut = CTableText::Format(entries, bAltered);
    std::fwrite(strOut.data(), 1, strOut.size(), stdout);
    std::size_t nForeignKinds = 0;
    for (const CUrlEntry& entry : entries)
        nForeignKinds += CTableText::KindName(entry.m_nKind) == nullptr ? 1 : 0;
    if (nForeignKinds > 0)
    {
        // The client loads such entries, but build refuses them, so the dump cannot be rebuilt.
        std::fprintf(stderr,
                     "zpr-datafile: %s: %zu entries have a kind outside 0 to 5, which build "
                     "refuses\n",
                     strPath.c_str(), nForeignKinds);
    }
    if (bAltered)
    {
        std::fprintf(stderr,
                     "zpr-datafile: %s: texts with tabs or line breaks were written with "
                     "blanks in their place\n",
                     strPath.c_str());
    }
    // The table has been printed by now; the failing exit code tells a script that building from
    // it would not give back the same entries.
    if (bAltered || nForeignKinds > 0)
        return kExitFailed;
    // Standard output is buffered, so an error such as a full disk may show only at the flush.
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// Unlike Dump, this leaves opening the file and testing its version to Load, and treats messages
// as findings: they go to standard output, and the entry count follows even after a failure.
int Check(const std::string& strPath)
{
    CRecordingMessageService messages;
    CUrlTable table;
    {
        CScopedMessageService scope(&messages);
        table.Load(strPath.c_str());
    }
    for (const auto& message : messages.Entries())
        std::printf("message: %s\n", OneLine(message.strText).c_str());
    std::printf("%zu entries\n", table.GetCount());
    return messages.Entries().empty() ? kExitOk : kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    // Skips the program name; with argc 0 both ends are argv + 0 and the list is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
    {
        PrintUsageError();
        return kExitUsage;
    }
    if (IsHelpArgument(args[0].c_str()))
        return PrintUsage(Usage());
    const std::string& strCommand = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (strCommand == "build")
        return Build(rest);
    // A wrong number of arguments falls through to the usage error at the end. Build counts its
    // own, because its option makes the number vary.
    if (strCommand == "dump" && rest.size() == 1)
        return Dump(rest[0]);
    if (strCommand == "check" && rest.size() == 1)
        return Check(rest[0]);
    PrintUsageError();
    return kExitUsage;
}
