// Draws the configuration wizard's pictures and writes them as 16-colour bitmaps:
//   zephra-wizard-art OUTDIR [SHEET.png]
// SHEET.png, when given, shows every picture enlarged four times, for looking at them.
// The bitmaps in resources/wizard/bitmaps are this program's output; run it again after a change.
#include "ToolOptions.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{

// The palette of every picture; index 2 is the page background, which the wizard shows as
// transparent.
const std::array<QRgb, 16> kPalette = {0x000000, 0xFFFFFF, 0xEFEFEF, 0xB9BEC8, 0x747B88, 0x3A3F4A,
                                       0x1F3A8A, 0x3A7BE0, 0xA9D0F7, 0xD23A2E, 0xF2C230, 0xE98A2A,
                                       0x3EA85C, 0x8A5A2B, 0xF4E7C8, 0x7A1A16};

enum EColour
{
    kBlack,
    kWhite,
    kBackground,
    kLightMetal,
    kMidGrey,
    kDarkGrey,
    kNavy,
    kBlue,
    kSky,
    kRed,
    kGold,
    kOrange,
    kGreen,
    kBrown,
    kCream,
    kDarkRed
};

QColor C(EColour e)
{
    return QColor::fromRgb(kPalette[e]);
}

int Nearest(QRgb rgb)
{
    int nBest = 0;
    long nBestDistance = -1;
    for (int i = 0; i < 16; ++i)
    {
        const long dr = qRed(rgb) - qRed(kPalette[i]);
        const long dg = qGreen(rgb) - qGreen(kPalette[i]);
        const long db = qBlue(rgb) - qBlue(kPalette[i]);
        const long nDistance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (nBestDistance < 0 || nDistance < nBestDistance)
        {
            nBest = i;
            nBestDistance = nDistance;
        }
    }
    return nBest;
}

void Put16(QByteArray& out, unsigned n)
{
    out.append(char(n & 0xFF));
    out.append(char((n >> 8) & 0xFF));
}

void Put32(QByteArray& out, unsigned n)
{
    Put16(out, n & 0xFFFF);
    Put16(out, n >> 16);
}

// A 4-bit BMP (BITMAPINFOHEADER, 16 palette entries, rows bottom-up, padded to 4 bytes).
bool Write4BitBmp(const QImage& image, const QString& strPath)
{
    const int nWidth = image.width(), nHeight = image.height();
    const int nRow = ((nWidth + 1) / 2 + 3) & ~3;
    const unsigned nOffset = 14 + 40 + 16 * 4;
    QByteArray out;
    out.append("BM");
    Put32(out, nOffset + static_cast<unsigned>(nRow * nHeight));
    Put32(out, 0);
    Put32(out, nOffset);
    Put32(out, 40);
    Put32(out, static_cast<unsigned>(nWidth));
    Put32(out, static_cast<unsigned>(nHeight));
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, static_cast<unsigned>(nRow * nHeight));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 16);
    Put32(out, 16);
    for (QRgb rgb : kPalette)
    {
        out.append(char(qBlue(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qRed(rgb)));
        out.append(char(0));
    }
    for (int y = nHeight - 1; y >= 0; --y)
    {
        QByteArray row(nRow, 0);
        for (int x = 0; x < nWidth; ++x)
        {
            const int n = Nearest(image.pixel(x, y));
            row[x / 2] = char(row[x / 2] | (x % 2 ? n : n << 4));
        }
        out.append(row);
    }
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

using Painter = std::function<void(QPainter&, double, double)>;

QImage Draw(int nWidth, int nHeight, const Painter& paint)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(C(kBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, nWidth, nHeight);
    return image;
}

QLinearGradient Vertical(double y0, double y1, EColour top, EColour bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, C(top));
    g.setColorAt(1, C(bottom));
    return g;
}

// ---- Parts ----

// A jack plug lying along the x axis, its tip at (x, y), pointing in direction nDir (+1 right).
void Jack(QPainter& p, double x, double y, int nDir, double s)
{
    p.save();
    p.translate(x, y);
    p.scale(nDir * s, s);
    // tip, rings, shaft, collar, grip (from the tip backwards)
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(-3, 3, kWhite, kMidGrey));
    p.drawRoundedRect(QRectF(-22, -2.6, 22, 5.2), 2.4, 2.4);
    p.setBrush(C(kBlack));
    p.drawRect(QRectF(-5.5, -2.7, 1.4, 5.4));
    p.drawRect(QRectF(-11, -2.7, 1.4, 5.4));
    p.setBrush(Vertical(-5, 5, kWhite, kMidGrey));
    p.drawRect(QRectF(-27, -4.5, 5, 9));
    p.setBrush(Vertical(-6, 6, kMidGrey, kDarkGrey));
    QPainterPath grip;
    grip.moveTo(-27, -6);
    grip.lineTo(-44, -5);
    grip.lineTo(-48, -2.5);
    grip.lineTo(-48, 2.5);
    grip.lineTo(-44, 5);
    grip.lineTo(-27, 6);
    grip.closeSubpath();
    p.drawPath(grip);
    p.setPen(QPen(C(kLightMetal), 0.8));
    for (double gx = -42; gx < -29; gx += 3)
        p.drawLine(QPointF(gx, -4.8), QPointF(gx, 4.8));
    p.restore();
}

// A phono (RCA) plug, its pin at (x, y), pointing in direction nDir, with a coloured grip.
void Phono(QPainter& p, double x, double y, int nDir, double s, EColour grip)
{
    p.save();
    p.translate(x, y);
    p.scale(nDir * s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(-1.5, 1.5, kWhite, kMidGrey));
    p.drawRoundedRect(QRectF(-9, -1.4, 9, 2.8), 1, 1);
    p.setBrush(Vertical(-5, 5, kWhite, kMidGrey));
    p.drawRect(QRectF(-15, -4.6, 7, 9.2));
    p.setPen(QPen(C(kMidGrey), 0.7));
    p.drawLine(QPointF(-12, -4.6), QPointF(-12, 4.6));
    p.setPen(Qt::NoPen);
    const EColour dark = grip == kRed ? kDarkRed : kBlack;
    p.setBrush(Vertical(-6, 6, grip, dark));
    p.drawRoundedRect(QRectF(-36, -5.8, 21, 11.6), 2.5, 2.5);
    p.setBrush(C(dark));
    for (double gx = -32; gx < -17; gx += 4)
        p.drawRect(QRectF(gx, -5.8, 1.2, 11.6));
    p.restore();
}

// A SCART plug, its contact face at x pointing in direction nDir, centred on y.
void Scart(QPainter& p, double x, double y, int nDir, double s)
{
    p.save();
    p.translate(x, y);
    p.scale(nDir * s, s);
    p.setPen(QPen(C(kDarkGrey), 1));
    // the metal shroud with its one chamfered corner, seen from the side
    p.setBrush(Vertical(-12, 12, kWhite, kMidGrey));
    QPainterPath shroud;
    shroud.moveTo(0, -10);
    shroud.lineTo(0, 7);
    shroud.lineTo(-3, 10);
    shroud.lineTo(-12, 10);
    shroud.lineTo(-12, -10);
    shroud.closeSubpath();
    p.drawPath(shroud);
    p.setPen(QPen(C(kMidGrey), 0.8));
    for (double py = -7; py <= 7; py += 3.5)
        p.drawLine(QPointF(-1.5, py), QPointF(-10.5, py));
    // the moulded body, tapering to the cable
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(Vertical(-13, 13, kMidGrey, kDarkGrey));
    QPainterPath body;
    body.moveTo(-12, -12);
    body.lineTo(-30, -11);
    body.lineTo(-40, -4);
    body.lineTo(-40, 4);
    body.lineTo(-30, 11);
    body.lineTo(-12, 12);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(QPen(C(kLightMetal), 1));
    p.drawLine(QPointF(-16, -8), QPointF(-28, -8));
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(C(kDarkGrey));
    p.drawRect(QRectF(-46, -3, 6, 6));
    p.restore();
}

void Cable(QPainter& p, const QPainterPath& path, double dWidth)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(C(kBlack), dWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(C(kMidGrey), dWidth / 3, Qt::SolidLine, Qt::RoundCap));
    p.translate(0, -dWidth / 4);
    p.drawPath(path);
    p.translate(0, dWidth / 4);
}

QPainterPath Curve(QPointF a, QPointF c1, QPointF c2, QPointF b)
{
    QPainterPath path(a);
    path.cubicTo(c1, c2, b);
    return path;
}

void Television(QPainter& p, double w, double h, bool bAntenna)
{
    const double top = bAntenna ? h * 0.2 : 0;
    if (bAntenna)
    {
        p.setPen(QPen(C(kDarkGrey), std::max(1.0, w / 60)));
        p.drawLine(QPointF(w * 0.45, top + 1), QPointF(w * 0.28, 1));
        p.drawLine(QPointF(w * 0.55, top + 1), QPointF(w * 0.75, 2));
        p.setBrush(C(kDarkGrey));
        p.drawEllipse(QRectF(w * 0.42, top - 3, w * 0.16, 6));
    }
    const double legs = h * 0.06;
    const QRectF body(0.5, top + 0.5, w - 1, h - top - legs - 1);
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(Vertical(body.top(), body.bottom(), kMidGrey, kDarkGrey));
    p.drawRoundedRect(body, w * 0.06, w * 0.06);
    const QRectF screen(body.left() + body.width() * 0.07, body.top() + body.height() * 0.1,
                        body.width() * 0.68, body.height() * 0.78);
    p.setBrush(C(kBlack));
    p.drawRoundedRect(screen.adjusted(-1, -1, 1, 1), w * 0.07, w * 0.07);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, C(kSky));
    glass.setColorAt(0.45, C(kBlue));
    glass.setColorAt(1, C(kNavy));
    p.setBrush(glass);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(screen, w * 0.06, w * 0.06);
    if (w > 40)
    {
        // a bright reflection on the glass
        p.setBrush(C(kWhite));
        QPainterPath shine;
        shine.moveTo(screen.left() + screen.width() * 0.1, screen.top() + screen.height() * 0.12);
        shine.lineTo(screen.left() + screen.width() * 0.42, screen.top() + screen.height() * 0.12);
        shine.lineTo(screen.left() + screen.width() * 0.1, screen.top() + screen.height() * 0.45);
        shine.closeSubpath();
        p.drawPath(shine);
    }
    // the control panel: two knobs and a speaker grille
    const double px = screen.right() + body.width() * 0.05;
    const double pw = body.right() - px - body.width() * 0.04;
    p.setPen(QPen(C(kBlack), 0.8));
    p.setBrush(Vertical(0, h, kLightMetal, kMidGrey));
    const double r = pw * 0.32;
    p.drawEllipse(QPointF(px + pw / 2, screen.top() + r + 1), r, r);
    p.drawEllipse(QPointF(px + pw / 2, screen.top() + 3 * r + 3), r, r);
    if (w > 40)
    {
        p.setPen(QPen(C(kBlack), 1));
        for (double gy = screen.top() + 5 * r + 4; gy < screen.bottom(); gy += 3)
            p.drawLine(QPointF(px + 1, gy), QPointF(px + pw - 1, gy));
        p.setBrush(C(kGreen));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(px + pw / 2, screen.bottom() + (body.bottom() - screen.bottom()) / 2),
                      1.5, 1.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(C(kBlack));
    p.drawRect(QRectF(w * 0.12, body.bottom(), w * 0.12, legs));
    p.drawRect(QRectF(w * 0.76, body.bottom(), w * 0.12, legs));
}

void VideoRecorder(QPainter& p, double w, double h, bool bDetail)
{
    const double depth = h * 0.22;
    // the top face, seen from slightly above
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(C(kLightMetal));
    QPainterPath topFace;
    topFace.moveTo(0.5 + depth * 0.6, 0.5);
    topFace.lineTo(w - 0.5, 0.5);
    topFace.lineTo(w - 0.5 - depth * 0.6, depth);
    topFace.lineTo(0.5, depth);
    topFace.closeSubpath();
    p.drawPath(topFace);
    const QRectF front(0.5, depth, w - 1 - depth * 0.6, h - depth - 1);
    p.setBrush(Vertical(front.top(), front.bottom(), kMidGrey, kDarkGrey));
    p.drawRect(front);
    p.setBrush(C(kDarkGrey));
    QPainterPath side;
    side.moveTo(front.right(), front.top());
    side.lineTo(w - 0.5, 0.5);
    side.lineTo(w - 0.5, h - 0.5 - depth);
    side.lineTo(front.right(), front.bottom());
    side.closeSubpath();
    p.drawPath(side);
    // the cassette slot
    const QRectF slot(front.left() + front.width() * 0.08, front.top() + front.height() * 0.2,
                      front.width() * 0.5, front.height() * 0.28);
    p.setBrush(C(kBlack));
    p.drawRect(slot);
    if (bDetail)
    {
        p.setPen(QPen(C(kMidGrey), 1));
        p.drawLine(QPointF(slot.left() + 3, slot.center().y()),
                   QPointF(slot.right() - 3, slot.center().y()));
        // the display with the time
        const QRectF display(front.left() + front.width() * 0.64, slot.top(), front.width() * 0.3,
                             slot.height());
        p.setPen(QPen(C(kBlack), 1));
        p.setBrush(C(kNavy));
        p.drawRect(display);
        p.setPen(C(kGreen));
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(static_cast<int>(display.height() * 0.8));
        font.setBold(true);
        p.setFont(font);
        p.drawText(display, Qt::AlignCenter, QStringLiteral("12:00"));
        // the buttons
        p.setPen(QPen(C(kBlack), 0.8));
        const double by = front.top() + front.height() * 0.66;
        const double bw = front.width() * 0.07;
        const EColour colours[] = {kLightMetal, kLightMetal, kRed,
                                   kLightMetal, kLightMetal, kGreen};
        for (int i = 0; i < 6; ++i)
        {
            p.setBrush(C(colours[i]));
            p.drawRoundedRect(QRectF(slot.left() + i * bw * 1.35, by, bw, front.height() * 0.16), 1,
                              1);
        }
        p.setBrush(C(kRed));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(front.right() - front.width() * 0.06, by + 3), 1.8, 1.8);
    }
    else
    {
        p.setPen(Qt::NoPen);
        p.setBrush(C(kGreen));
        p.drawRect(QRectF(front.left() + front.width() * 0.68, slot.top(), front.width() * 0.22,
                          slot.height()));
    }
}

void Radio(QPainter& p, double w, double h, bool bDetail)
{
    const double top = h * 0.24;
    // telescopic antenna and the carrying handle
    p.setPen(QPen(C(kLightMetal), std::max(1.0, w / 45)));
    p.drawLine(QPointF(w * 0.8, top + 2), QPointF(w * 0.98, 1));
    p.setPen(QPen(C(kDarkGrey), std::max(1.5, h / 18)));
    p.setBrush(Qt::NoBrush);
    QPainterPath handle;
    handle.moveTo(w * 0.18, top + 1);
    handle.cubicTo(w * 0.2, h * 0.02, w * 0.6, h * 0.02, w * 0.62, top + 1);
    p.drawPath(handle);
    const QRectF body(0.5, top, w - 1, h - top - 0.5);
    p.setPen(QPen(C(kDarkRed), 1));
    p.setBrush(Vertical(body.top(), body.bottom(), kRed, kDarkRed));
    p.drawRoundedRect(body, w * 0.08, w * 0.08);
    // the speaker: a dark disc with a pattern of holes
    const double r = body.height() * 0.36;
    const QPointF c(body.left() + body.width() * 0.3, body.center().y() + body.height() * 0.04);
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(C(kDarkGrey));
    p.drawEllipse(c, r, r);
    if (bDetail)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(C(kLightMetal));
        for (double dy = -r + 3; dy < r - 1; dy += 4)
            for (double dx = -r + 3; dx < r - 1; dx += 4)
                if (dx * dx + dy * dy < (r - 2.5) * (r - 2.5))
                    p.drawEllipse(QPointF(c.x() + dx, c.y() + dy), 0.9, 0.9);
    }
    // the tuning dial with its needle, and two knobs
    const QRectF dial(body.left() + body.width() * 0.58, body.top() + body.height() * 0.15,
                      body.width() * 0.34, body.height() * 0.35);
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(C(kCream));
    p.drawRect(dial);
    if (bDetail)
    {
        p.setPen(QPen(C(kDarkGrey), 0.7));
        for (double tx = dial.left() + 2; tx < dial.right() - 1; tx += 2.5)
            p.drawLine(QPointF(tx, dial.top() + 1.5), QPointF(tx, dial.top() + 4));
    }
    p.setPen(QPen(C(kRed), std::max(1.0, w / 60)));
    p.drawLine(QPointF(dial.left() + dial.width() * 0.62, dial.top() + 1),
               QPointF(dial.left() + dial.width() * 0.62, dial.bottom() - 1));
    p.setPen(QPen(C(kBlack), 0.8));
    p.setBrush(Vertical(0, h, kLightMetal, kMidGrey));
    const double kr = body.height() * 0.1;
    p.drawEllipse(QPointF(dial.left() + kr + 1, body.bottom() - body.height() * 0.25), kr, kr);
    p.drawEllipse(QPointF(dial.right() - kr - 1, body.bottom() - body.height() * 0.25), kr, kr);
}

void Microphone(QPainter& p, double w, double h)
{
    // the cable curling away at the bottom
    Cable(p,
          Curve(QPointF(w * 0.5, h * 0.8), QPointF(w * 0.5, h * 0.98), QPointF(w * 0.1, h * 0.9),
                QPointF(w * 0.08, h - 1.5)),
          2.2);
    // the handle, tapering downwards
    p.setPen(QPen(C(kBlack), 1));
    p.setBrush(Vertical(0, h, kMidGrey, kDarkGrey));
    QPainterPath handle;
    handle.moveTo(w * 0.3, h * 0.4);
    handle.lineTo(w * 0.7, h * 0.4);
    handle.lineTo(w * 0.58, h * 0.82);
    handle.lineTo(w * 0.42, h * 0.82);
    handle.closeSubpath();
    p.drawPath(handle);
    p.setBrush(C(kLightMetal));
    p.drawRect(QRectF(w * 0.27, h * 0.36, w * 0.46, h * 0.07));
    // the switch
    p.setBrush(C(kRed));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(w * 0.46, h * 0.52, w * 0.1, h * 0.08));
    // the grille ball
    const QPointF c(w * 0.5, h * 0.2);
    const double r = w * 0.34;
    QRadialGradient ball(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
    ball.setColorAt(0, C(kWhite));
    ball.setColorAt(0.5, C(kLightMetal));
    ball.setColorAt(1, C(kMidGrey));
    p.setBrush(ball);
    p.setPen(QPen(C(kDarkGrey), 1));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(C(kMidGrey), 0.6));
    for (double d = -r + 2; d < r; d += 2.5)
    {
        const double half = std::sqrt(std::max(0.0, r * r - d * d)) - 0.5;
        p.drawLine(QPointF(c.x() + d, c.y() - half), QPointF(c.x() + d, c.y() + half));
    }
}

void Wand(QPainter& p, double w, double h)
{
    // sparkles
    p.setPen(Qt::NoPen);
    auto sparkle = [&](double x, double y, double r, EColour colour)
    {
        p.setBrush(C(colour));
        QPainterPath path;
        path.moveTo(x, y - r);
        path.quadTo(x, y, x + r, y);
        path.quadTo(x, y, x, y + r);
        path.quadTo(x, y, x - r, y);
        path.quadTo(x, y, x, y - r);
        p.drawPath(path);
    };
    sparkle(w * 0.14, h * 0.18, 4, kGold);
    sparkle(w * 0.86, h * 0.42, 3.5, kOrange);
    sparkle(w * 0.42, h * 0.08, 2.5, kBlue);
    sparkle(w * 0.9, h * 0.1, 2.5, kGold);
    // the stick, from the lower left to the star
    p.setPen(QPen(C(kBlack), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.1, h * 0.9), QPointF(w * 0.56, h * 0.44));
    p.setPen(QPen(C(kWhite), 4.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(w * 0.1, h * 0.9), QPointF(w * 0.17, h * 0.83));
    p.setPen(QPen(C(kMidGrey), 1.2));
    p.drawLine(QPointF(w * 0.2, h * 0.78), QPointF(w * 0.52, h * 0.46));
    // the star
    const QPointF c(w * 0.62, h * 0.36);
    QPainterPath star;
    for (int i = 0; i < 10; ++i)
    {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? w * 0.12 : w * 0.27;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    QRadialGradient glow(c - QPointF(3, 3), w * 0.3);
    glow.setColorAt(0, C(kWhite));
    glow.setColorAt(0.35, C(kGold));
    glow.setColorAt(1, C(kOrange));
    p.setBrush(glow);
    p.setPen(QPen(C(kOrange).darker(160), 1));
    p.drawPath(star);
}

// A heading: bold italic text in navy with a light shadow, as large as fits.
void Heading(QPainter& p, double w, double h, const QString& strText)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setItalic(true);
    int nSize = static_cast<int>(h);
    for (; nSize > 6; --nSize)
    {
        font.setPixelSize(nSize);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(strText) <= w - 3 && metrics.height() <= h + 1)
            break;
    }
    font.setPixelSize(nSize);
    p.setFont(font);
    const QRectF area(0, -1, w - 2, h);
    p.setPen(C(kSky));
    p.drawText(area.translated(1.5, 1.5), Qt::AlignLeft | Qt::AlignVCenter, strText);
    p.setPen(C(kNavy));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, strText);
}

struct SPicture
{
    int nNumber;
    int nWidth;
    int nHeight;
    Painter paint;
};

std::vector<SPicture> Pictures()
{
    return {
        {145, 31, 41, [](QPainter& p, double w, double h) { Microphone(p, w, h); }},
        {146, 36, 25,
         [](QPainter& p, double w, double h)
         {
             Cable(p,
                   Curve(QPointF(2, h - 3), QPointF(w * 0.35, h - 2), QPointF(w * 0.2, h * 0.45),
                         QPointF(w * 0.45, h * 0.45)),
                   2.5);
             Jack(p, w - 1, h * 0.45, 1, 0.42);
         }},
        {148, 199, 25,
         [](QPainter& p, double w, double h)
         { Heading(p, w, h, QStringLiteral("Configuration Wizard")); }},
        {150, 85, 65, [](QPainter& p, double w, double h) { Radio(p, w, h, true); }},
        {151, 99, 85, [](QPainter& p, double w, double h) { Television(p, w, h, true); }},
        {152, 107, 59, [](QPainter& p, double w, double h) { VideoRecorder(p, w, h, true); }},
        {153, 32, 20, [](QPainter& p, double w, double h) { VideoRecorder(p, w, h, false); }},
        {154, 26, 21, [](QPainter& p, double w, double h) { Television(p, w, h, false); }},
        {155, 31, 22, [](QPainter& p, double w, double h) { Radio(p, w, h, false); }},
        {156, 51, 14,
         [](QPainter& p, double w, double h) { Heading(p, w, h, QStringLiteral("Radio")); }},
        {157, 234, 19,
         [](QPainter& p, double w, double h)
         { Heading(p, w, h, QStringLiteral("Video Cassette Recorder")); }},
        {158, 92, 14,
         [](QPainter& p, double w, double h) { Heading(p, w, h, QStringLiteral("Television")); }},
        {161, 69, 23,
         [](QPainter& p, double w, double h)
         {
             Cable(p,
                   Curve(QPointF(1, h * 0.5), QPointF(10, h * 0.5), QPointF(14, h * 0.5),
                         QPointF(24, h * 0.5)),
                   3);
             Scart(p, w - 1, h / 2, 1, 0.9);
         }},
        {162, 38, 16,
         [](QPainter& p, double w, double)
         {
             // a headband with two ear cups, its cable ending in a jack plug
             p.setPen(QPen(C(kDarkGrey), 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(1.5, 1, 13, 13), 0, 180 * 16);
             p.setPen(QPen(C(kBlack), 0.8));
             p.setBrush(C(kNavy));
             p.drawRoundedRect(QRectF(0.5, 6, 4, 7), 1.5, 1.5);
             p.drawRoundedRect(QRectF(11.5, 6, 4, 7), 1.5, 1.5);
             Cable(p, Curve(QPointF(14, 12), QPointF(17, 15), QPointF(19, 11), QPointF(22, 11)),
                   1.3);
             Jack(p, w - 0.5, 11, 1, 0.33);
         }},
        {163, 34, 16,
         [](QPainter& p, double w, double)
         {
             Phono(p, w - 1, 4.2, 1, 0.62, kRed);
             Phono(p, w - 1, 11.8, 1, 0.62, kBlack);
             p.setPen(QPen(C(kBlack), 1.6));
             p.drawLine(QPointF(0.5, 4.2), QPointF(w - 23, 4.2));
             p.drawLine(QPointF(0.5, 11.8), QPointF(w - 23, 11.8));
         }},
        {176, 48, 48, [](QPainter& p, double w, double h) { Wand(p, w, h); }},
        // The cable pictures: a plug at each end of one cable.
        {159, 225, 92,
         [](QPainter& p, double w, double h)
         {
             Cable(p, Curve(QPointF(42, 28), QPointF(70, 28), QPointF(70, 46), QPointF(92, 46)), 4);
             Cable(p, Curve(QPointF(42, 62), QPointF(70, 62), QPointF(70, 46), QPointF(92, 46)), 4);
             Cable(p, Curve(QPointF(92, 46), QPointF(130, 46), QPointF(130, 60), QPointF(160, 52)),
                   5);
             p.setPen(QPen(C(kBlack), 1));
             p.setBrush(Vertical(38, 54, kMidGrey, kDarkGrey));
             p.drawRoundedRect(QRectF(86, 40, 14, 12), 3, 3);
             Phono(p, 4, 28, -1, 1.05, kRed);
             Phono(p, 4, 62, -1, 1.05, kBlack);
             Jack(p, w - 3, 52, 1, 1.3);
             (void)h;
         }},
        {160, 225, 92,
         [](QPainter& p, double w, double h)
         {
             Cable(p, Curve(QPointF(62, 40), QPointF(100, 40), QPointF(120, 60), QPointF(162, 52)),
                   5);
             Jack(p, 2, 40, -1, 1.3);
             Jack(p, w - 3, 52, 1, 1.3);
             (void)h;
         }},
        {168, 225, 92,
         [](QPainter& p, double w, double h)
         {
             Cable(p, Curve(QPointF(48, 46), QPointF(100, 40), QPointF(120, 62), QPointF(162, 52)),
                   6);
             Scart(p, 3, 46, -1, 1.35);
             Jack(p, w - 3, 52, 1, 1.3);
             (void)h;
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    static const char kUsage[] =
        "usage: zephra-wizard-art OUTDIR [SHEET.png]\n"
        "Draws the configuration wizard's pictures and writes each as a 16-colour bitmap in\n"
        "OUTDIR; SHEET.png, when given, shows every picture enlarged four times.\n"
        "  -h, --help   show this text\n";
    if (argc == 2 && IsHelpArgument(argv[1]))
        return PrintUsage(kUsage);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3)
    {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const QString strDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(strDir);
    constexpr int kZoom = 4;
    QImage sheet(1000, 2600, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int x = 10, y = 10, nRowHeight = 0;
    for (const SPicture& picture : Pictures())
    {
        const QImage image = Draw(picture.nWidth, picture.nHeight, picture.paint);
        const QString strPath = strDir + QStringLiteral("/%1.bmp").arg(picture.nNumber);
        if (!Write4BitBmp(image, strPath))
        {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
            return 2;
        }
        const QImage written(strPath);
        const QSize zoomed = written.size() * kZoom;
        if (x + zoomed.width() > sheet.width() - 10)
        {
            x = 10;
            y += nRowHeight + 24;
            nRowHeight = 0;
        }
        sheetPainter.drawText(x, y + 10, QString::number(picture.nNumber));
        sheetPainter.drawImage(QRect(QPoint(x, y + 14), zoomed), written);
        x += zoomed.width() + 16;
        nRowHeight = std::max(nRowHeight, zoomed.height() + 14);
    }
    sheetPainter.end();
    if (argc == 3 && !sheet.copy(0, 0, sheet.width(), std::min(sheet.height(), y + nRowHeight + 20))
                          .save(QString::fromLocal8Bit(argv[2])))
        return 2;
    return 0;
}
