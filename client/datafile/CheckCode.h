#pragma once

#include <string>

// A valid code: decimal digits only, at least two of them, the first "9" or "8", and the last
// the sum of the others modulo 10.
bool CheckCode(const char* pszCode);

// The code a broadcast carries for a datafile key: chLead ("9" or "8"), the key, the check
// digit; the client looks it up under that key. Empty when the key holds anything but digits
// or chLead is neither, since no such code can be broadcast.
std::string BroadcastCode(const std::string& strKey, char chLead = '9');
