#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CHistoryItem;
class CUrlTable;

// What an item may open, decided before anything reaches the browser or the shell. Broadcast
// codes and datafiles are untrusted input: web addresses pass one filter wherever they come
// from, and only an entry of a trusted datafile may start a program or open a local file.

// A text code (or any address handed to the browser) is a web address: no scheme (completed
// with "http://"), or http, https or ftp followed by "://". Any other scheme and local paths
// are refused.
bool IsWebAddressText(const std::string& strText);

enum class EAddress
{
    Web,         // hand it to the browser as it stands
    OfflinePage, // a page of the installed offline pages: hand strOpen to the browser
    Refused,     // strReason says why
};

// The address a datafile item hands to the browser. A web address as IsWebAddressText says; a
// file: URL only from a trusted datafile and only to a page inside one of offlineFolders
// (symbolic links resolved), then rebuilt from the checked path into strOpen.
EAddress CheckItemAddress(const std::string& strUrl, bool bTrusted,
                          const std::vector<std::string>& offlineFolders, std::string& strOpen,
                          std::string& strReason);

// True when the table is trusted and holds an entry with the item's key, kind, target and extra
// text: the item came from this publisher's datafile. History files carry no trust of their
// own, so trust is decided when an item is opened.
bool IsItemTrusted(const CHistoryItem& item, const CUrlTable* pTable);

// strPath ("\" taken as "/") resolved lexically inside strRoot: strRoot + "/" + strPath when
// relative. False when the result, or what its symbolic links lead to, lies outside strRoot.
bool ResolveInsideRoot(const std::string& strRoot, const std::string& strPath,
                       std::string& strResolved);

// What a program or local-file item would start, once resolved: a program file with its
// arguments, or a document that the desktop's opener shows.
struct SLaunch
{
    bool bProgram = false;
    std::string strFile;           // absolute
    std::vector<std::string> args; // after the program; empty for a document
    std::string strDirectory;      // the file's folder
};

// A program target's file and arguments (split by SplitCommandLine rules) as a launch: an
// executable regular file is a program, any other existing file a document. False with strReason
// for a target that is refused (not an absolute path), false with an empty strReason for one that
// does not exist.
bool MakeLaunch(const std::string& strFile, std::vector<std::string> args, SLaunch& launch,
                std::string& strReason);

// The question shown before a launch the user has not yet allowed: the publisher and the exact
// file and arguments, each argument quoted with control characters made visible.
std::string LaunchQuestion(const SLaunch& launch, const std::string& strPublisher);
// One text as the question shows it: in double quotes, with ", \, control characters and
// direction overrides escaped.
std::string QuoteForDisplay(const std::string& strText);

// The reasons a refused item shows (after its target and " could not be launched", and in the
// status line after kStatusRefused).
inline constexpr const char* kReasonUntrusted =
    "Programs and local files open only from a datafile signed by a trusted publisher.";
inline constexpr const char* kReasonDeclined = "You did not allow it.";
inline constexpr const char* kReasonOutsideDisc = "The path leads outside the disc.";
inline constexpr const char* kReasonNotAbsolute = "Programs are started only by their full path.";
inline constexpr const char* kReasonScheme = "Only http, https and ftp addresses are opened.";
inline constexpr const char* kReasonNotOffline =
    "Local pages open only from the installed offline pages.";
inline constexpr const char* kStatusRefused = "Not opened - ";
