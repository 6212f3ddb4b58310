#pragma once

#include <string>

// The steps of opening a CD-ROM or program item. Each rewrites or takes a path and returns
// true on success. Paths keep their case (file systems are case-sensitive); "\" in a path that
// comes from the datafile or a CD-ROM is a separator and becomes "/".

// Puts the root of the first CD-ROM drive (C: to Y:, in order) in front of strPath. A path that
// begins with a separator follows the root directly, any other after a separator.
bool PrefixCdDrive(std::string& strPath);

// Turns a CD-ROM folder (or its autorun.inf) into the command that the folder's autorun.inf
// names in its "OPEN" value of section "autorun": that folder followed by the value.
// False when the file or the value is missing.
bool ReadAutorunCommand(std::string& strPath);

// Opens a command line through the shell: the text before the first blank is the file, the
// rest the parameters, the file's folder the working directory.
bool ShellOpen(const std::string& strCommandLine);

// The value of strKey in section strSection of an initialisation-file text: names compared
// without regard to case, blanks around the value and one pair of enclosing quotes dropped, at
// most nMaxLength characters. Empty when absent.
std::string ReadIniValue(const std::string& strText, const std::string& strSection,
                         const std::string& strKey, std::size_t nMaxLength);

// True when strText contains strPart, compared without regard to ASCII case.
bool ContainsNoCase(const std::string& strText, const std::string& strPart);

inline constexpr const char* kAutorunFileName = "autorun.inf";
