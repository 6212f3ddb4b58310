#include "WizBitmaps.h"

#include <QBitmap>

QPixmap WizBitmap(int nBitmap)
{
    QPixmap pixmap(QStringLiteral(":/cfgassist/bitmaps/%1.bmp").arg(nBitmap));
    if (pixmap.isNull())
        return pixmap;
    // The pictures are drawn on the pages' grey (palette entry 2), shown as transparent.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0xEF, 0xEF, 0xEF), Qt::MaskInColor));
    return pixmap;
}
