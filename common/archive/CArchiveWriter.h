#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Lays out the binary files of the client in memory: little-endian integers and doubles, and
// texts in the two encodings the files use. The caller writes the buffer in one piece.
class CArchiveWriter
{
public:
    void WriteInt32(std::int32_t nValue);
    void WriteUInt32(std::uint32_t nValue);
    void WriteUInt16(std::uint16_t nValue);
    void WriteByte(std::uint8_t byValue);
    void WriteDouble(double dValue);

    // The archive string: the byte length in one byte below 255; else 0xFF and 16 bits below
    // 0xFFFE; else 0xFF, 0xFFFF and 32 bits; then the bytes without terminator.
    void WriteString(const std::string& strText);

    // An int32 byte count followed by the bytes (the user file's strings).
    void WriteCountedString(const std::string& strText);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
