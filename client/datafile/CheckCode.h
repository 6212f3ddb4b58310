#pragma once

// A valid code: decimal digits only, at least two of them, the first "9" or "8", and the last
// the sum of the others modulo 10.
bool CheckCode(const char* pszCode);
