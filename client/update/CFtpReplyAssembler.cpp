/*
 * Splits the byte stream into lines at LF and groups the lines into replies. Feed collects a line
 * in m_strPartialLine, AddLine opens or extends m_current, and finished replies queue in
 * m_complete until TakeReply hands them out, oldest first. State survives between calls, so a
 * reply may be spread over several Feed calls and one call may complete several.
 */
#include "CFtpReplyAssembler.h"

#include <utility>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int LeadingCode(const std::string& strLine)
{
    if (strLine.size() < 3 || !IsDigit(strLine[0]) || !IsDigit(strLine[1]) || !IsDigit(strLine[2]))
        return -1;
    return (strLine[0] - '0') * 100 + (strLine[1] - '0') * 10 + (strLine[2] - '0');
}

} // namespace

bool CFtpReplyAssembler::Feed(const char* pBytes, std::size_t nLength)
{
    if (m_bFailed)
        return false;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        const char c = pBytes[i];
        if (c == '\n')
        {
            std::string strLine = std::move(m_strPartialLine);
            m_strPartialLine.clear();
            if (!strLine.empty() && strLine.back() == '\r')
                strLine.pop_back();
            AddLine(std::move(strLine));
            continue;
        }
        m_strPartialLine.push_back(c);
        // The unfinished line and the reply so far count together; replies waiting in m_complete
        // do not.
        if (m_strPartialLine.size() + m_current.strText.size() > kMaxReplyBytes)
        {
            m_bFailed = true;
            return false;
        }
    }
    return true;
}

// "230-Hi", "more", "230 Done" give one reply with code 230 and three lines; "220 Ready" is
// complete at once.
void CFtpReplyAssembler::AddLine(std::string strLine)
{
    if (!m_bInReply)
    {
        m_current = CFtpReply();
        m_current.nCode = LeadingCode(strLine);
        // A first line without a code is a one-line reply, so the code compared later is never -1
        // and a match guarantees three characters.
        m_bMultiLine = m_current.nCode >= 0 && strLine.size() > 3 && strLine[3] == '-';
        m_current.strText = std::move(strLine);
        m_bInReply = true;
    }
    else
    {
        // A line of a multi-line reply; it ends the reply when it repeats the code with a space
        // (or is the code alone).
        const bool bLast =
            LeadingCode(strLine) == m_current.nCode && (strLine.size() == 3 || strLine[3] == ' ');
        m_current.strText += "\r\n";
        m_current.strText += strLine;
        m_bMultiLine = !bLast;
    }
    if (!m_bMultiLine)
    {
        m_complete.push_back(std::move(m_current));
        m_current = CFtpReply();
        m_bInReply = false;
    }
}

bool CFtpReplyAssembler::TakeReply(CFtpReply& reply)
{
    if (m_complete.empty())
        return false;
    reply = std::move(m_complete.front());
    m_complete.pop_front();
    return true;
}

void CFtpReplyAssembler::Reset()
{
    m_strPartialLine.clear();
    m_current = CFtpReply();
    m_bInReply = false;
    m_bMultiLine = false;
    m_complete.clear();
    m_bFailed = false;
}
