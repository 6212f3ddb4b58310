#pragma once

#include <string>

// The user guide: HTML pages installed in the package's documentation folder
// (share/doc/zephra/guide), one page per window that has a Help ("default.htm" for the client's
// main window, "history.htm", "settings.htm", "firewall.htm", "wizard.htm", ...).

// The guide's folder for the program at strProgram (an absolute path): the build tree's for a
// program inside the build tree; else the folder of the tree the program is installed in, found
// from its own folder, so a moved or staged tree finds its own; else the configured prefix's.
// The first of these that holds "default.htm"; empty when none does.
std::string UserGuideDirectoryFor(const std::string& strProgram);

// The same for this program (/proc/self/exe).
std::string UserGuideDirectory();

// The file of one page of this program's guide; empty when the guide or the page is missing.
std::string UserGuidePage(const std::string& strPage);

// The file:// URL of this program's guide folder, without a trailing "/"; empty without a guide.
std::string UserGuideUrl();
