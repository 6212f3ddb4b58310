#pragma once

#include "OpenRules.h"

#include <string>

// The steps of opening a CD-ROM or program item, each true on success. Paths keep their case
// (file systems are case-sensitive); "\" in a path that comes from the datafile or a CD-ROM is
// a separator and becomes "/".

// Puts the root of the first CD-ROM drive (C: to Y:, in order) in front of strPath. A path that
// begins with a separator follows the root directly, any other after a separator.
bool PrefixCdDrive(std::string& strPath);

// The mount root of the first CD-ROM drive (C: to Y:, in order), without a trailing "/".
bool FindCdRoot(std::string& strRoot);

// The "OPEN" value of the autorun.inf of a CD-ROM folder (or of that file itself), and the
// folder it is relative to (ending in "/"). False when the file or the value is missing.
bool ReadAutorunValue(const std::string& strPath, std::string& strDirectory, std::string& strValue);

// Starts a resolved launch: a program from its argument vector (never through a command shell)
// in its folder, a document through the desktop's opener.
bool ShellOpen(const SLaunch& launch);

// The value of strKey in section strSection of an initialisation-file text: names compared
// without regard to case, blanks around the value and one pair of enclosing quotes dropped, at
// most nMaxLength characters. Empty when absent.
std::string ReadIniValue(const std::string& strText, const std::string& strSection,
                         const std::string& strKey, std::size_t nMaxLength);

// True when strText contains strPart, compared without regard to ASCII case.
bool ContainsNoCase(const std::string& strText, const std::string& strPart);

inline constexpr const char* kAutorunFileName = "autorun.inf";
