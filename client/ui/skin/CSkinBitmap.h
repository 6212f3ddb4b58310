#pragma once

#include "CPackedDib.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QVector>

class QPainter;

// A bitmap of the program's resources: the packed bitmap in its own memory, its palette (the
// colour table) and its size. The bitmap resource "#N" is the compiled-in Qt resource
// ":/client/bitmaps/N.bmp". A missing or damaged resource gives an empty bitmap, which draws
// nothing.
class CSkinBitmap
{
public:
    bool LoadBitmapResource(int nId);
    // A packed bitmap (no file header) or a .bmp file's bytes.
    bool LoadPackedDib(const std::uint8_t* pData, std::size_t nLength);
    bool LoadBmpFile(const QByteArray& bytes);

    // The Qt resource path of bitmap resource nId.
    static QString ResourcePath(int nId);

    bool IsEmpty() const { return m_dib.IsEmpty(); }
    std::uint16_t Width() const { return m_dib.Width(); }
    std::uint16_t Height() const { return m_dib.Height(); }
    // The palette built from the colour table; empty for a bitmap without one.
    const QVector<QRgb>& Palette() const { return m_palette; }
    const QImage& Image() const { return m_image; }
    const CPackedDib& Dib() const { return m_dib; }

    // Draws the bitmap into the rectangle: pixel for pixel when the size is the bitmap's,
    // otherwise stretched; each device pixel takes one bitmap pixel (nearest neighbour, also
    // on a screen of device pixel ratio 2), whatever the painter's hints. On a true-colour
    // surface the palette needs no realising, so bUsePalette changes nothing there.
    void Draw(QPainter& painter, int x, int y, int nWidth, int nHeight, bool bUsePalette) const;

private:
    void BuildImage();

    CPackedDib m_dib;
    QVector<QRgb> m_palette;
    QImage m_image;
};
