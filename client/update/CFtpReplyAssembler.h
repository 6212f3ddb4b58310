#pragma once

#include <cstddef>
#include <deque>
#include <string>

// One complete reply of the control connection.
struct CFtpReply
{
    // The three-digit code of the first line, or -1 when it does not begin with three digits.
    int nCode = -1;
    // All lines of the reply joined by CR LF, without the last line's CR LF.
    std::string strText;
};

// Assembles control-connection bytes into replies by the multi-line rule: a first line
// "ddd-..." opens a reply that ends with a line beginning "ddd " (the same code); any other
// first line is a reply of its own. Bytes may arrive in any pieces; lines end with LF (a CR
// before it is dropped). A reply longer than kMaxReplyBytes is refused.
class CFtpReplyAssembler
{
public:
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    // Appends received bytes. False once the reply being assembled has grown beyond
    // kMaxReplyBytes; the assembler then stays failed until Reset.
    bool Feed(const char* pBytes, std::size_t nLength);
    // Takes the oldest complete reply; false when none is complete.
    bool TakeReply(CFtpReply& reply);
    bool HasFailed() const { return m_bFailed; }
    void Reset();

private:
    void AddLine(std::string strLine);

    std::string m_strPartialLine;
    CFtpReply m_current;
    bool m_bInReply = false;
    bool m_bMultiLine = false;
    std::deque<CFtpReply> m_complete;
    bool m_bFailed = false;
};
