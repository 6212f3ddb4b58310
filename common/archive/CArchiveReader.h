#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads what CArchiveWriter lays out, with bounds: a read that would run past the end of the
// buffer (or a negative or oversized length) fails, leaves its output at its empty value and
// puts the reader into its failed state, in which every later read fails too.
class CArchiveReader
{
public:
    CArchiveReader(const std::uint8_t* pBytes, std::size_t nLength)
        : m_pBytes(pBytes), m_nLength(nLength)
    {
    }

    bool ReadInt32(std::int32_t& nValue);
    bool ReadUInt32(std::uint32_t& nValue);
    bool ReadUInt16(std::uint16_t& nValue);
    bool ReadByte(std::uint8_t& byValue);
    bool ReadDouble(double& dValue);
    bool ReadString(std::string& strText);
    bool ReadCountedString(std::string& strText);

    bool Failed() const { return m_bFailed; }
    std::size_t Position() const { return m_nPosition; }
    std::size_t Remaining() const { return m_nLength - m_nPosition; }
    // Moves to an absolute position within the buffer and clears the failed state.
    void Seek(std::size_t nPosition);

private:
    bool Take(std::size_t nCount, const std::uint8_t*& pData);
    bool TakeText(std::size_t nCount, std::string& strText);

    const std::uint8_t* m_pBytes;
    std::size_t m_nLength;
    std::size_t m_nPosition = 0;
    bool m_bFailed = false;
};
