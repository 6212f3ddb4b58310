/*
 * Implements the DDE client's callbacks, which do nothing with what they receive.
 */
#include "CBrowserClient.h"

#include <cstdarg>
#include <cstdio>

void CBrowserClient::Status(const char* pszFormat, ...)
{
    char szBuffer[1024];
    va_list args;
    va_start(args, pszFormat);
    // Longer output is cut to 1023 characters plus the terminator.
    std::vsnprintf(szBuffer, sizeof szBuffer, pszFormat, args);
    va_end(args);
}

bool CBrowserConv::AdviseData(unsigned, const char*, const char*, const char*,
                              const std::vector<unsigned char>&)
{
    return true;
}
