/*
 * Loads both bitmaps as the button is built and takes its clickable area from the up bitmap, or
 * else the down one.
 */
#include "CSkinButton.h"

CSkinButton::CSkinButton(int nUpId, int nDownId, std::int32_t nCommand, int x, int y)
    : m_nCommand(nCommand), m_nX(x), m_nY(y)
{
    m_bmpUp.LoadBitmapResource(nUpId);
    m_bmpDown.LoadBitmapResource(nDownId);
}

QRect CSkinButton::HotRect() const
{
    const CSkinBitmap& bitmap = m_bmpUp.IsEmpty() ? m_bmpDown : m_bmpUp;
    return QRect(m_nX, m_nY, bitmap.Width(), bitmap.Height());
}
