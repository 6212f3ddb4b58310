/*
 * Builds a file image by appending to one byte vector, so the order of the calls is the layout.
 * Integers are split by shifts, lowest byte first, which makes the output independent of the
 * machine's byte order.
 */
#include "CArchiveWriter.h"

#include <cstring>

void CArchiveWriter::WriteByte(std::uint8_t byValue)
{
    m_bytes.push_back(byValue);
}

void CArchiveWriter::WriteUInt16(std::uint16_t nValue)
{
    m_bytes.push_back(static_cast<std::uint8_t>(nValue));
    m_bytes.push_back(static_cast<std::uint8_t>(nValue >> 8));
}

void CArchiveWriter::WriteUInt32(std::uint32_t nValue)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(nValue >> (8 * i)));
}

void CArchiveWriter::WriteInt32(std::int32_t nValue)
{
    WriteUInt32(static_cast<std::uint32_t>(nValue));
}

void CArchiveWriter::WriteDouble(double dValue)
{
    std::uint64_t nBits = 0;
    static_assert(sizeof(nBits) == sizeof(dValue));
    // Copies the bit pattern, since shifts work only on integers.
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<std::uint8_t>(nBits >> (8 * i)));
}

void CArchiveWriter::WriteString(const std::string& strText)
{
    const std::size_t nLength = strText.size();
    // 255 is the marker for a longer form, so a text of exactly 255 bytes already takes three
    // prefix bytes, FF FF 00. A length of 300 gives FF 2C 01, and 65534 gives FF FF FF FE FF 00
    // 00.
    if (nLength < 0xFF)
    {
        WriteByte(static_cast<std::uint8_t>(nLength));
    }
    else if (nLength < 0xFFFE)
    {
        WriteByte(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(nLength));
    }
    else
    {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(nLength));
    }
    m_bytes.insert(m_bytes.end(), strText.begin(), strText.end());
}

void CArchiveWriter::WriteCountedString(const std::string& strText)
{
    WriteInt32(static_cast<std::int32_t>(strText.size()));
    m_bytes.insert(m_bytes.end(), strText.begin(), strText.end());
}
