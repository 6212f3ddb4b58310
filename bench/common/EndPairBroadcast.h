#pragma once

#include "CSignalEncoder.h"
#include "CToneDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// One code as a line carries it for a latency measurement: the head (quiet, then the code,
// ending with its end pair) and the tail (quiet), each a whole number of 256-byte buffers, and
// the buffer of the head in which a decoder that has listened for a while completes the code:
// the decisive buffer (0 when the head does not decode).
struct SEndPairBroadcast
{
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> tail;
    std::size_t nDecisive = 0;
};

inline std::vector<std::uint8_t> SoundToBytes(const std::vector<float>& sound)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sound.size());
    for (float f : sound)
        bytes.push_back(static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * f)));
    return bytes;
}

inline SEndPairBroadcast MakeEndPairBroadcast(const std::string& strCode)
{
    SEndPairBroadcast broadcast;
    zephra::CSignalEncoder encoder(zephra::SSignalTiming{}, 11025, 0.5);
    std::string strSymbols, strError;
    if (!zephra::CSignalEncoder::CodeToSymbols(strCode, false, strSymbols, strError))
        return broadcast;
    std::vector<float> head, tail;
    encoder.AppendSilence(0.3, head);
    encoder.AppendCode(strSymbols, head); // ends with the end pair
    encoder.AppendSilence(0.6, tail);
    broadcast.head = SoundToBytes(head);
    broadcast.tail = SoundToBytes(tail);
    broadcast.head.resize((broadcast.head.size() + 255) / 256 * 256, 128);
    broadcast.tail.resize((broadcast.tail.size() + 255) / 256 * 256, 128);

    CToneDecoder decoder(256, 11025, 8, 15 * 65536);
    std::vector<std::uint8_t> buffer(256, 128);
    for (int i = 0; i < 200; ++i)
    {
        std::fill(buffer.begin(), buffer.end(), 128);
        decoder.ProcessBuffer(buffer.data());
    }
    for (std::size_t k = 0; k * 256 < broadcast.head.size(); ++k)
    {
        std::copy(broadcast.head.begin() + static_cast<long>(k * 256),
                  broadcast.head.begin() + static_cast<long>(k * 256 + 256), buffer.begin());
        if (decoder.ProcessBuffer(buffer.data()) == CToneDecoder::kCodeComplete)
        {
            broadcast.nDecisive = k;
            break;
        }
    }
    return broadcast;
}
