/*
 * Decodes values from a byte buffer that the reader points into but does not own, so the buffer
 * must outlive it. Fixed-size reads and texts alike go through Take, which checks the bounds,
 * advances the position and sets the failed state. A caller can therefore run a series of reads
 * and ask Failed() once at the end.
 */
#include "CArchiveReader.h"

#include <cstring>

bool CArchiveReader::Take(std::size_t nCount, const std::uint8_t*& pData)
{
    // The position never exceeds the length, so the subtraction cannot wrap, whereas adding a huge
    // nCount to the position could. A refused read does not move the position.
    if (m_bFailed || nCount > m_nLength - m_nPosition)
    {
        m_bFailed = true;
        return false;
    }
    pData = m_pBytes + m_nPosition;
    m_nPosition += nCount;
    return true;
}

bool CArchiveReader::TakeText(std::size_t nCount, std::string& strText)
{
    const std::uint8_t* pData = nullptr;
    if (!Take(nCount, pData))
        return false;
    strText.assign(reinterpret_cast<const char*>(pData), nCount);
    return true;
}

void CArchiveReader::Seek(std::size_t nPosition)
{
    // Clamping keeps the position within the length, which Take and Remaining() rely on.
    m_nPosition = nPosition <= m_nLength ? nPosition : m_nLength;
    m_bFailed = false;
}

bool CArchiveReader::ReadByte(std::uint8_t& byValue)
{
    byValue = 0;
    const std::uint8_t* pData = nullptr;
    if (!Take(1, pData))
        return false;
    byValue = pData[0];
    return true;
}

bool CArchiveReader::ReadUInt16(std::uint16_t& nValue)
{
    nValue = 0;
    const std::uint8_t* pData = nullptr;
    if (!Take(2, pData))
        return false;
    nValue = static_cast<std::uint16_t>(pData[0] | (pData[1] << 8));
    return true;
}

bool CArchiveReader::ReadUInt32(std::uint32_t& nValue)
{
    nValue = 0;
    const std::uint8_t* pData = nullptr;
    if (!Take(4, pData))
        return false;
    // Starts at the last byte, the most significant one: 78 56 34 12 gives 0x12345678 whatever the
    // byte order of the machine.
    for (int i = 3; i >= 0; --i)
        nValue = (nValue << 8) | pData[i];
    return true;
}

bool CArchiveReader::ReadInt32(std::int32_t& nValue)
{
    std::uint32_t nBits = 0;
    const bool bOk = ReadUInt32(nBits);
    nValue = static_cast<std::int32_t>(nBits);
    return bOk;
}

bool CArchiveReader::ReadDouble(double& dValue)
{
    dValue = 0.0;
    const std::uint8_t* pData = nullptr;
    if (!Take(8, pData))
        return false;
    std::uint64_t nBits = 0;
    for (int i = 7; i >= 0; --i)
        nBits = (nBits << 8) | pData[i];
    std::memcpy(&dValue, &nBits, sizeof(dValue));
    return true;
}

bool CArchiveReader::ReadString(std::string& strText)
{
    strText.clear();
    std::uint8_t byLength = 0;
    if (!ReadByte(byLength))
        return false;
    std::size_t nLength = byLength;
    // 0xFF announces a 16-bit length, and 0xFFFF there a 32-bit one: FF 2C 01 means 300 bytes. If
    // the text itself is then too short, the position stays behind the length prefix.
    if (byLength == 0xFF)
    {
        std::uint16_t nWord = 0;
        if (!ReadUInt16(nWord))
            return false;
        nLength = nWord;
        if (nWord == 0xFFFF)
        {
            std::uint32_t nLong = 0;
            if (!ReadUInt32(nLong))
                return false;
            nLength = nLong;
        }
    }
    return TakeText(nLength, strText);
}

bool CArchiveReader::ReadCountedString(std::string& strText)
{
    strText.clear();
    std::int32_t nLength = 0;
    if (!ReadInt32(nLength))
        return false;
    // A negative length never reaches Take, so the failed state is set by hand here.
    if (nLength < 0)
    {
        m_bFailed = true;
        return false;
    }
    return TakeText(static_cast<std::size_t>(nLength), strText);
}
