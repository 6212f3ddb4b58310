// Control replies, PASV replies and listings as a server could send them: the assembler and the
// parsers read only what they are given, whatever it holds.
#include "CFtpReplyAssembler.h"
#include "FtpListing.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const char* p = reinterpret_cast<const char*>(pData);

    // The first byte cuts the rest into pieces, as packets would.
    CFtpReplyAssembler assembler;
    const std::size_t nStep = nSize > 0 ? 1 + pData[0] % 64 : 1;
    for (std::size_t i = 0; i < nSize; i += nStep)
    {
        assembler.Feed(p + i, nSize - i < nStep ? nSize - i : nStep);
        CFtpReply reply;
        while (assembler.TakeReply(reply))
        {
            if (reply.nCode < -1 || reply.nCode > 999)
                __builtin_trap();
            std::uint16_t nPort = 0;
            ParsePasvPort(reply.strText, nPort);
        }
    }

    static const QDate s_today(2027, 1, 2);
    CListingDate date;
    if (ParseListingDate(p, nSize, "URLDAT10.ZPR", s_today, date) == ListingResult::kDate)
    {
        if (date.nMonth < 1 || date.nMonth > 12 || date.nDay < 1 || date.nDay > 31 ||
            date.nHour < 0 || date.nHour > 23 || date.nMinute < 0 || date.nMinute > 59)
            __builtin_trap();
    }
    return 0;
}
