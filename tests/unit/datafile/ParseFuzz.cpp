// Feeds Parse with arbitrary bodies. The first byte chooses how the rest is taken: as the table
// image itself (deflated and scrambled here, so that the image reader sees every shape), as a
// zlib stream (scrambled here), or as the raw scrambled body.

#include "CUrlTable.h"
#include "ScrambleBytes.h"
#include "messages/MessageService.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    static zephra::platform::CRecordingMessageService messages;
    zephra::platform::CScopedMessageService scope(&messages);
    messages.Clear();

    std::vector<std::uint8_t> body(pData + 1, pData + nSize);
    const unsigned nMode = pData[0] % 3;
    if (nMode == 0)
    {
        uLongf nBound = compressBound(static_cast<uLong>(body.size()));
        std::vector<std::uint8_t> deflated(nBound);
        if (compress2(deflated.data(), &nBound, body.data(), static_cast<uLong>(body.size()), 1) !=
            Z_OK)
            return 0;
        deflated.resize(nBound);
        body.swap(deflated);
    }
    if (nMode != 2)
        ScrambleBytes(body.data(), body.size(), ScrambleConstants::kDatafileSeed);

    CUrlTable table;
    const bool bParsed = table.Parse(body.data(), body.size(), 0x00020001);
    // A refused body shows exactly one message and appends nothing.
    if (!bParsed && (messages.Entries().size() != 1 || table.GetCount() != 0))
        __builtin_trap();
    if (bParsed && !messages.Entries().empty())
        __builtin_trap();
    for (std::size_t i = 0; i < table.GetCount(); ++i)
        table.Lookup(table.GetAt(i)->m_strCode.c_str(), -1, 2);
    return 0;
}
