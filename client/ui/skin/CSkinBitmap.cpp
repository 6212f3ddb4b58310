/*
 * Loads a bitmap from a resource, a file's bytes or a packed bitmap and draws it. Parsing fills
 * m_dib, from which BuildImage then derives m_palette and m_image, so the three agree, and a
 * failed load leaves them empty instead of keeping the previous picture.
 */
#include "CSkinBitmap.h"

#include <QFile>
#include <QPainter>

#include <cstring>

QString CSkinBitmap::ResourcePath(int nId)
{
    // Resource "#N" is the file N.bmp of the compiled-in bitmaps.
    return QStringLiteral(":/client/bitmaps/%1.bmp").arg(nId);
}

bool CSkinBitmap::LoadBitmapResource(int nId)
{
    QFile file(ResourcePath(nId));
    if (!file.open(QIODevice::ReadOnly))
    {
        *this = CSkinBitmap();
        return false;
    }
    return LoadBmpFile(file.readAll());
}

bool CSkinBitmap::LoadBmpFile(const QByteArray& bytes)
{
    const bool bOk = m_dib.ParseFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size()));
    // Runs after a failed parse too, since that is what clears the old image.
    BuildImage();
    return bOk;
}

bool CSkinBitmap::LoadPackedDib(const std::uint8_t* pData, std::size_t nLength)
{
    const bool bOk = m_dib.Parse(pData, nLength);
    BuildImage();
    return bOk;
}

void CSkinBitmap::BuildImage()
{
    m_palette.clear();
    m_image = QImage();
    if (m_dib.IsEmpty())
        return;
    for (std::uint32_t nColour : m_dib.ColourTable())
        m_palette.append(static_cast<QRgb>(nColour));
    const std::vector<std::uint32_t> pixels = m_dib.ToArgb();
    m_image = QImage(m_dib.Width(), m_dib.Height(), QImage::Format_RGB32);
    // Rows are copied one at a time because the image has its own scan line addresses; for a width
    // of 10, row 2 starts at pixel 20 and takes 40 bytes.
    for (int y = 0; y < m_image.height(); ++y)
        std::memcpy(m_image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * Width(),
                    static_cast<std::size_t>(Width()) * sizeof(std::uint32_t));
}

void CSkinBitmap::Draw(QPainter& painter, int x, int y, int nWidth, int nHeight,
                       bool bUsePalette) const
{
    Q_UNUSED(bUsePalette);
    if (m_image.isNull() || nWidth <= 0 || nHeight <= 0)
        return;
    // Every device pixel takes one bitmap pixel, no blending: on a screen of device pixel ratio
    // 2 the bitmap's own size is a stretch too, which the painter's hint must not smooth.
    const bool bSmooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (nWidth == m_image.width() && nHeight == m_image.height())
        painter.drawImage(x, y, m_image);
    else
        painter.drawImage(QRect(x, y, nWidth, nHeight), m_image);
    // The painter belongs to the caller, who gets its hint back as it was.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, bSmooth);
}
