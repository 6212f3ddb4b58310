#pragma once

#include "CSkinBitmap.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// A bitmap button of a skinned window: its up and down bitmaps, its command and its top-left
// position in the window.
class CSkinButton
{
public:
    CSkinButton(int nUpId, int nDownId, std::int32_t nCommand, int x, int y);

    // The up bitmap's size at the position (the down bitmap's when the up one is missing; an
    // empty rectangle when both are, so that such a button cannot be pressed).
    QRect HotRect() const;

    CSkinBitmap m_bmpUp;
    CSkinBitmap m_bmpDown;
    std::int32_t m_nCommand;
    int m_nX;
    int m_nY;
};

using CSkinButtonList = std::vector<std::unique_ptr<CSkinButton>>;
