#pragma once

#include <QRect>

// Dialog units of the 8-point dialog font as pixels (a base unit of 6 x 13 pixels).
inline QRect DluRect(int x, int y, int cx, int cy)
{
    return QRect(x * 6 / 4, y * 13 / 8, cx * 6 / 4, cy * 13 / 8);
}
inline QSize DluSize(int cx, int cy)
{
    return QSize(cx * 6 / 4, cy * 13 / 8);
}
