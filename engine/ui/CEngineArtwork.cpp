/*
 * Paints the engine's logo, test signal and icons with QPainter. Bitmap and IconPixmap first look
 * in the resource library and fall back on the drawing functions when no picture loads there; Icon
 * collects IconPixmap results at six sizes. DrawMark is the shared shape behind the logo, the tray
 * icons and the program icon. Since QPixmap is used, a QGuiApplication must exist before these
 * calls.
 */
#include "CEngineArtwork.h"

#include "ITrayIcon.h"

#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace
{

// The mark: a screen with a sound wave leaving it, in the product's blue and orange.
void DrawMark(QPainter& p, const QRectF& r, const QColor& wave, bool bCrossed, bool bBusy)
{
    // Positions are fractions of the width, so r should be square. The qMax floors keep lines
    // visible in small icons: at width 16 the outline would be 0.8 pixels and is drawn at 1.0,
    // while at 64 it is 3.2.
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    const QRectF screen(r.left() + w * 0.06, r.top() + w * 0.14, w * 0.6, w * 0.46);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, QColor(70, 130, 220));
    glass.setColorAt(1, QColor(20, 50, 120));
    p.setPen(QPen(QColor(15, 25, 60), qMax<qreal>(1.0, w * 0.05)));
    p.setBrush(glass);
    p.drawRoundedRect(screen, w * 0.08, w * 0.08);
    p.drawLine(QPointF(screen.center().x(), screen.bottom()),
               QPointF(screen.center().x(), r.top() + w * 0.78));
    p.drawLine(QPointF(screen.left() + w * 0.1, r.top() + w * 0.78),
               QPointF(screen.right() - w * 0.1, r.top() + w * 0.78));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(wave, qMax<qreal>(1.2, w * 0.07), Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(screen.right() - w * 0.02, screen.center().y());
    // The arcs are centred at 0.64 of the width and their radius grows by 0.12, so the third
    // reaches 0.64 + 0.36 = 1.0, the right edge; a fourth would leave the rectangle.
    const int nArcs = bBusy ? 3 : 2;
    for (int i = 1; i <= nArcs; ++i)
    {
        const qreal rad = w * 0.12 * i;
        // drawArc counts in sixteenths of a degree: from -50 to +50 degrees around three o'clock,
        // so the wave opens away from the screen.
        p.drawArc(QRectF(centre.x() - rad, centre.y() - rad, 2 * rad, 2 * rad), -50 * 16, 100 * 16);
    }
    if (bCrossed)
    {
        p.setPen(QPen(QColor(200, 20, 20), qMax<qreal>(1.5, w * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + w * 0.15, r.bottom() - w * 0.12),
                   QPointF(r.right() - w * 0.12, r.top() + w * 0.15));
    }
}

QPixmap DrawLogo()
{
    QPixmap pixmap(320, 256);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient halo(QPointF(160, 110), 150);
    halo.setColorAt(0, QColor(255, 236, 200));
    halo.setColorAt(1, Qt::white);
    p.fillRect(pixmap.rect(), halo);
    // The mark's foot ends near 2 + 0.78 x 180 = 142, so the name at 164 may overlap the empty
    // lower part of its square.
    DrawMark(p, QRectF(75, 2, 180, 180), QColor(245, 140, 20), false, true);
    QFont font(QStringLiteral("Sans Serif"));
    // Pixel sizes, unlike point sizes, keep the text within the fixed rectangles whatever the
    // screen's resolution.
    font.setPixelSize(46);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(QColor(20, 50, 120));
    p.drawText(QRect(0, 164, 320, 52), Qt::AlignCenter, QStringLiteral("Zephra"));
    font.setPixelSize(14);
    font.setBold(false);
    font.setItalic(false);
    p.setFont(font);
    p.setPen(QColor(245, 140, 20));
    p.drawText(QRect(0, 212, 320, 22), Qt::AlignCenter, QStringLiteral("The Hit-maker!"));
    return pixmap;
}

QPixmap DrawTestSignal()
{
    QPixmap pixmap(224, 104);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 4, 224, 48), Qt::AlignCenter, QStringLiteral("TEST"));
    p.drawText(QRect(0, 52, 224, 48), Qt::AlignCenter, QStringLiteral("SIGNAL"));
    return pixmap;
}

QPixmap DrawIcon(int nId, int nSize)
{
    QPixmap pixmap(nSize, nSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QRectF r(0, 0, nSize, nSize);
    switch (nId)
    {
    case IDI_TRAY_IDLE:
        DrawMark(p, r, QColor(40, 170, 60), false, false);
        break;
    case IDI_TRAY_LOCKED:
        DrawMark(p, r, QColor(150, 150, 150), true, false);
        break;
    case IDI_TRAY_BUSY:
        DrawMark(p, r, QColor(245, 140, 20), false, true);
        break;
    case IDI_ALT_IDLE: // alternate branding: a radio instead of a screen
    case IDI_ALT_BUSY:
    case IDI_ALT_LOCKED:
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 30, 10), qMax(1.0, nSize * 0.06)));
        p.setBrush(QColor(150, 80, 30));
        p.drawRoundedRect(QRectF(nSize * 0.08, nSize * 0.3, nSize * 0.84, nSize * 0.58), 2, 2);
        p.setBrush(QColor(230, 210, 160));
        p.drawEllipse(QRectF(nSize * 0.16, nSize * 0.4, nSize * 0.36, nSize * 0.36));
        // The case labels admit three numbers, so what is neither idle nor busy here is locked and
        // gets the red lamp.
        const QColor light = nId == IDI_ALT_IDLE   ? QColor(40, 200, 60)
                             : nId == IDI_ALT_BUSY ? QColor(255, 160, 20)
                                                   : QColor(200, 20, 20);
        p.setBrush(light);
        p.drawEllipse(QRectF(nSize * 0.62, nSize * 0.45, nSize * 0.2, nSize * 0.2));
        p.drawLine(QPointF(nSize * 0.3, nSize * 0.3), QPointF(nSize * 0.7, nSize * 0.05));
        break;
    }
    // Also catches unknown numbers, so IconPixmap yields a picture for them, unlike Bitmap, which
    // returns a null pixmap.
    default: // the program icon
        DrawMark(p, r, QColor(245, 140, 20), false, true);
        break;
    }
    return pixmap;
}

} // namespace

QPixmap CEngineArtwork::Bitmap(int nId)
{
    // A replacement is returned at its own size, so callers must not count on 320 x 256 or 224 x
    // 104.
    QPixmap replaced(QStringLiteral(":/engine_l/bitmaps/%1.png").arg(nId));
    if (!replaced.isNull())
        return replaced;
    switch (nId)
    {
    case IDB_LOGO:
        return DrawLogo();
    case IDB_TEST_SIGNAL:
        return DrawTestSignal();
    default:
        return QPixmap();
    }
}

QPixmap CEngineArtwork::IconPixmap(int nId, int nSize)
{
    QPixmap replaced(QStringLiteral(":/engine_l/icons/%1.png").arg(nId));
    // The aspect ratio is kept: a 64 x 32 picture asked for at 32 comes out as 32 x 16.
    if (!replaced.isNull())
        return replaced.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return DrawIcon(nId, nSize);
}

QIcon CEngineArtwork::Icon(int nId)
{
    QIcon icon;
    // Without a replacement each size is drawn anew rather than scaled down, so the minimum line
    // widths of DrawMark take effect.
    for (int nSize : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(IconPixmap(nId, nSize));
    return icon;
}
