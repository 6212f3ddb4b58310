#pragma once

#include "registry/Registry.h"

#include <string>

// How the browser control reads a program from the registry; shared by the browser list and
// the America Online route.

// A registry command cut to its program: after the first ".exe" (in any case), without a
// leading double quote. The case is kept, since Linux paths are case-sensitive.
std::string NormalizeExePath(const std::string& strText);

// A string value read as into a 512-byte buffer: a longer value does not fit and fails.
bool ReadRegString(zephra::platform::IRegistry& registry, zephra::platform::ERegRoot nRoot,
                   const std::string& strSubKey, const char* pszValueName, std::string& strOut);
