#pragma once

#include <string>

// The client's program directory: its datafiles, user files, history files and downloads.
// $ZEPHRA_HOME when set and not empty, else $XDG_DATA_HOME/Zephra, else ~/.local/share/Zephra.
// The folder is created (owner-only) when missing; the path has no trailing "/".
// Returns an empty text when no folder can be named or created.
std::string ProgramDirectory();

// The same rule without creating anything.
std::string ProgramDirectoryPath();

// dir + "/" + name; name alone when dir is empty.
std::string JoinPath(const std::string& strDirectory, const std::string& strName);
