// zephra-skin-art OUTDIR [PREVIEWDIR]
//
// Draws the client's skin: the main and history faces and every button's up and down look,
// quantises all of them to one shared 256-colour palette and writes each as an 8-bit .bmp file
// named after its resource number. The faces are built from the same button pictures that are
// written as the up bitmaps, so that an up bitmap drawn over its face changes no pixel.

#include "ToolOptions.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace
{

const char kUsage[] =
    "usage: zephra-skin-art OUTDIR [PREVIEWDIR]\n"
    "Draws the client's skin and writes each bitmap as OUTDIR/NUMBER.bmp (8 bits, one shared\n"
    "palette); with PREVIEWDIR also an enlarged PREVIEWDIR/NUMBER.png of each.\n"
    "  -h, --help   show this text\n";

// The button tables and the rectangles in BaseFace are absolute pixel positions on a face of this
// size, so a new size means revising them too.
constexpr int kFaceWidth = 450;
constexpr int kFaceHeight = 125;

enum class EFace
{
    Main,
    History
};

// Colours of the face.
const QColor kBodyTop(60, 69, 82);
const QColor kBodyMid(38, 44, 53);
const QColor kBodyBottom(22, 26, 32);
const QColor kBay(26, 31, 38);
const QColor kLabel(214, 226, 238);
const QColor kLabelLit(70, 255, 140);
const QColor kAccent(0, 214, 110);

QFont LabelFont()
{
    // The size is given in pixels rather than points, so the labels do not grow or shrink with the
    // screen resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// The face without its buttons: a rounded dark body with a gradient and bevels, the bay of
// the command buttons, the recessed black panel and the product name.
QImage BaseFace(EFace face)
{
    // Four bytes per pixel, which the later passes rely on when they read scan lines as QRgb. The
    // black fill remains visible in the corners outside the rounded body.
    QImage image(kFaceWidth, kFaceHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The half-pixel offset puts the centre of a one-pixel pen in the middle of a pixel. The
    // outline then fills one pixel row instead of smearing over two.
    const QRectF body(0.5, 0.5, kFaceWidth - 1, kFaceHeight - 1);
    QLinearGradient gradient(0, 0, 0, kFaceHeight);
    gradient.setColorAt(0.0, kBodyTop);
    gradient.setColorAt(0.45, kBodyMid);
    gradient.setColorAt(1.0, kBodyBottom);
    p.setPen(QPen(QColor(8, 9, 11), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(body, 7, 7);
    // Bevel: light along the top and left, dark along the bottom and right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 134, 152, 150), 1));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. From 90
    // degrees over another 90 this is the top left corner; the dark arc from 270 degrees is the
    // bottom right one.
    p.drawArc(QRectF(1.5, 1.5, 12, 12), 90 * 16, 90 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(kFaceWidth - 8, 1.5));
    p.drawLine(QPointF(1.5, 8), QPointF(1.5, kFaceHeight - 8));
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.drawArc(QRectF(kFaceWidth - 13.5, kFaceHeight - 13.5, 12, 12), 270 * 16, 90 * 16);
    p.drawLine(QPointF(8, kFaceHeight - 1.5), QPointF(kFaceWidth - 8, kFaceHeight - 1.5));
    p.drawLine(QPointF(kFaceWidth - 1.5, 8), QPointF(kFaceWidth - 1.5, kFaceHeight - 8));

    // The bay of the command buttons: flat, recessed.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect bay = face == EFace::Main ? QRect(10, 9, 112, 102) : QRect(10, 19, 114, 80);
    p.fillRect(bay, kBay);
    p.setPen(QColor(12, 14, 18));
    p.drawLine(bay.topLeft(), bay.topRight());
    p.drawLine(bay.topLeft(), bay.bottomLeft());
    p.setPen(QColor(70, 80, 94));
    // The light edges start one pixel further on, so the corners at the bottom left and top right
    // stay dark. Dark above and light below makes the area look sunken.
    p.drawLine(bay.bottomLeft() + QPoint(1, 0), bay.bottomRight());
    p.drawLine(bay.topRight() + QPoint(0, 1), bay.bottomRight());

    // The recessed panel of the list and the status line.
    const QRect panel = face == EFace::Main ? QRect(133, 10, 198, 98) : QRect(133, 10, 198, 87);
    p.fillRect(panel, QColor(8, 10, 12));
    p.setPen(QColor(6, 7, 9));
    p.drawLine(panel.topLeft(), panel.topRight());
    p.drawLine(panel.topLeft(), panel.bottomLeft());
    p.setPen(QColor(84, 96, 112));
    p.drawLine(panel.bottomLeft() + QPoint(1, 0), panel.bottomRight());
    p.drawLine(panel.topRight() + QPoint(0, 1), panel.bottomRight());
    // Three pixels of rim remain on each side: on the main face the 198 by 98 panel gets a black
    // field of 192 by 92.
    p.fillRect(panel.adjusted(3, 3, -3, -3), Qt::black);
    if (face == EFace::Main)
    {
        // A hairline between the list and the status line.
        p.setPen(QColor(0, 60, 40));
        p.drawLine(140, 90, 324, 90);
    }

    // The product name under the home-page button, and the window's name.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(15);
    name.setBold(true);
    name.setItalic(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(name);
    const QRect nameRect(336, 102, 106, 20);
    // The shadow is drawn first, one pixel down and right, so that the name covers most of it.
    p.setPen(QColor(0, 0, 0, 180));
    p.drawText(nameRect.translated(1, 1), Qt::AlignCenter, QStringLiteral("Zephra"));
    // The gradient uses the painter's coordinates, not the text's own, so it is placed at the
    // name's height: from y 105 to y 118.
    QLinearGradient nameGradient(0, nameRect.top() + 3, 0, nameRect.bottom() - 3);
    nameGradient.setColorAt(0, QColor(196, 214, 232));
    nameGradient.setColorAt(1, QColor(110, 130, 152));
    // Text is painted with the pen, not the brush, so the gradient has to be wrapped in a pen to
    // colour the letters.
    p.setPen(QPen(QBrush(nameGradient), 1));
    p.drawText(nameRect, Qt::AlignCenter, QStringLiteral("Zephra"));
    // The wave of the mark, left of the name.
    QPainterPath wave;
    wave.moveTo(339, 112);
    // One control point lies above the line y 112 and the other below it, which bends the curve
    // into a crest and a trough.
    wave.cubicTo(342, 106, 345, 118, 348, 112);
    p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);

    if (face == EFace::History)
    {
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(10);
        title.setBold(true);
        title.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
        p.setFont(title);
        p.setPen(QColor(140, 156, 176));
        p.drawText(QRect(10, 102, 114, 16), Qt::AlignCenter, QStringLiteral("HISTORY"));
    }
    // Painting is finished explicitly before the image is handed back, so no painter is still
    // active on it.
    p.end();
    return image;
}

// A command button's plate with its label, over the picture behind it.
QImage Plate(const QImage& behind, const QString& strLabel, bool bDown)
{
    // The copy shares its pixels with behind until the painter writes to it, so behind stays
    // unchanged. The corners outside the rounded plate keep the face's pixels and blend in when
    // the picture is pasted.
    QImage image = behind;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF plate(0.5, 0.5, image.width() - 1, image.height() - 1);
    QLinearGradient gradient(0, 0, 0, image.height());
    // The pressed plate runs from dark to light, the reverse of the raised one, which makes it
    // look pushed in.
    if (bDown)
    {
        gradient.setColorAt(0, QColor(20, 24, 30));
        gradient.setColorAt(1, QColor(44, 52, 62));
    }
    else
    {
        gradient.setColorAt(0, QColor(84, 96, 112));
        gradient.setColorAt(0.5, QColor(56, 65, 78));
        gradient.setColorAt(1, QColor(40, 47, 57));
    }
    p.setPen(QPen(QColor(6, 8, 10), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(plate, 4, 4);
    p.setBrush(Qt::NoBrush);
    if (bDown)
    {
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        p.drawLine(QPointF(3, 1.5), QPointF(image.width() - 3, 1.5));
    }
    else
    {
        p.setPen(QPen(QColor(150, 164, 182, 170), 1));
        p.drawLine(QPointF(4, 1.5), QPointF(image.width() - 4, 1.5));
    }
    // A pressed label moves one pixel right and down with the plate.
    const QRect text = image.rect().translated(bDown ? 1 : 0, bDown ? 1 : 0);
    p.setFont(LabelFont());
    p.setPen(QColor(0, 0, 0, 190));
    p.drawText(text.translated(0, 1), Qt::AlignCenter, strLabel);
    p.setPen(bDown ? kLabelLit : kLabel);
    p.drawText(text, Qt::AlignCenter, strLabel);
    p.end();
    return image;
}

// The round home-page button: a bezel ring around a dark disk with a house.
QImage HomeButton(const QImage& behind, bool bDown)
{
    QImage image = behind;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The measures here are fixed for a picture of 83 by 83, the size both button tables give this
    // button. One pixel is left free around the ring for the smoothed outline.
    const QRectF outer(1, 1, 81, 81);
    QLinearGradient ring(0, 0, 83, 83);
    ring.setColorAt(0, QColor(132, 146, 164));
    ring.setColorAt(0.5, QColor(54, 62, 74));
    ring.setColorAt(1, QColor(14, 16, 20));
    p.setPen(QPen(QColor(4, 5, 7), 1.2));
    p.setBrush(ring);
    p.drawEllipse(outer);

    const QRectF disk = outer.adjusted(7, 7, -7, -7);
    // The bright spot sits up and left of the centre, in line with the light on the ring. The disk
    // is 67 wide, so the fade reaches about 50 pixels.
    QRadialGradient fill(disk.center() + QPointF(-10, -12), disk.width() * 0.75);
    if (bDown)
    {
        fill.setColorAt(0, QColor(26, 44, 40));
        fill.setColorAt(1, QColor(6, 10, 12));
    }
    else
    {
        fill.setColorAt(0, QColor(58, 74, 92));
        fill.setColorAt(1, QColor(14, 18, 24));
    }
    p.setPen(QPen(QColor(0, 0, 0), 1.5));
    p.setBrush(fill);
    p.drawEllipse(disk);
    // Rim light on the disk.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(bDown ? QColor(0, 0, 0, 120) : QColor(170, 186, 204, 90), 1.2));
    // Starts at 40 degrees and runs over 100, so it covers the upper part of the disk, from 40 to
    // 140 degrees.
    p.drawArc(disk.adjusted(2, 2, -2, -2), 40 * 16, 100 * 16);

    // The house.
    const QPointF c = disk.center() + QPointF(bDown ? 1 : 0, bDown ? 0 : -1);
    QPainterPath house;
    house.moveTo(c + QPointF(-17, -1));
    house.lineTo(c + QPointF(0, -16));
    house.lineTo(c + QPointF(17, -1));
    // A second stroke for the walls. At 12 left of the centre the roof line is at about -5.4, so
    // walls that start at -5 meet it without a gap.
    house.moveTo(c + QPointF(-12, -5));
    house.lineTo(c + QPointF(-12, 14));
    house.lineTo(c + QPointF(12, 14));
    house.lineTo(c + QPointF(12, -5));
    QPainterPath door;
    // The door is 11 high from 3, which ends it at 14, on the floor line of the house.
    door.addRoundedRect(QRectF(c + QPointF(-4, 3), QSizeF(8, 11)), 1.5, 1.5);
    const QColor stroke = bDown ? kLabelLit : kAccent;
    if (!bDown)
    {
        // A wider dark stroke, slightly lower, is laid under the house as its shadow. The pressed
        // look leaves it out.
        p.setPen(QPen(QColor(0, 0, 0, 150), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(house.translated(0, 1.2));
    }
    p.setPen(QPen(stroke, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(house);
    p.fillPath(door, stroke);
    p.end();
    return image;
}

// The tiny minimise and close buttons.
QImage SmallButton(const QImage& behind, bool bClose, bool bDown)
{
    QImage image = behind;
    QPainter p(&image);
    // Only the pressed look gets a background; otherwise the face shows through around the glyph.
    if (bDown)
        p.fillRect(image.rect(), QColor(10, 12, 15));
    const QColor glyph = bDown ? kLabelLit : QColor(196, 208, 222);
    const int d = bDown ? 1 : 0;
    if (bClose)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(glyph, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5 + d, 2.5 + d), QPointF(6.0 + d, 7.0 + d));
        p.drawLine(QPointF(6.0 + d, 2.5 + d), QPointF(1.5 + d, 7.0 + d));
    }
    else
    {
        // The bar covers columns 1 to 6 and rows 7 and 8. Moved by one when pressed, it still fits
        // the 8 by 10 picture.
        p.fillRect(QRect(1 + d, 7 + d, 6, 2), glyph);
    }
    p.end();
    return image;
}

// One button on a face: the numbers its pictures are stored under, its rectangle in face pixels
// and the way it is drawn.
struct SButton
{
    int nUp;
    int nDown; // 0 when the down bitmap belongs to another button
    // Read for kPlate only; the other kinds draw a glyph and leave this null.
    const char* pszLabel;
    int x;
    int y;
    int w;
    int h;
    enum EKind
    {
        kPlate,
        kHome,
        kMinimise,
        kClose
    } eKind;
};

// The rectangles must not overlap, because each picture is cut from the face without buttons and
// would paint over part of its neighbour.
const std::vector<SButton> kMainButtons = {
    {142, 147, "Settings", 16, 14, 100, 20, SButton::kPlate},
    {140, 144, "History", 16, 38, 100, 20, SButton::kPlate},
    {139, 143, "Help", 16, 61, 100, 22, SButton::kPlate},
    {141, 146, "Close", 16, 86, 100, 20, SButton::kPlate},
    {161, 160, nullptr, 347, 18, 83, 83, SButton::kHome},
    {246, 247, nullptr, 419, 5, 8, 10, SButton::kMinimise},
    {244, 245, nullptr, 430, 5, 8, 10, SButton::kClose},
};

// The history face draws the shared buttons with the main face's pictures.
const std::vector<SButton> kHistoryButtons = {
    {185, 186, "Delete", 15, 25, 102, 20, SButton::kPlate},
    {139, 0, "Help", 17, 48, 100, 22, SButton::kPlate},
    {182, 0, "Back", 17, 73, 101, 20, SButton::kPlate},
    {161, 0, nullptr, 347, 17, 83, 83, SButton::kHome},
    {246, 0, nullptr, 419, 5, 8, 10, SButton::kMinimise},
    {244, 0, nullptr, 430, 5, 8, 10, SButton::kClose},
};

QImage DrawButton(const SButton& button, const QImage& face, bool bDown)
{
    // Starting from the face's own pixels lets corners and transparent parts match the
    // surroundings once the picture is pasted back at the same place.
    const QImage behind = face.copy(button.x, button.y, button.w, button.h);
    switch (button.eKind)
    {
    case SButton::kPlate:
        return Plate(behind, QString::fromLatin1(button.pszLabel), bDown);
    case SButton::kHome:
        return HomeButton(behind, bDown);
    case SButton::kMinimise:
        return SmallButton(behind, false, bDown);
    case SButton::kClose:
        return SmallButton(behind, true, bDown);
    }
    return behind;
}

// Median cut over the colours of all pictures, weighted by how often each occurs.
class CMedianCut
{
public:
    void Add(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
        {
            // Valid for images with 32-bit pixels only. The mask drops the top byte, so that a
            // colour is counted under one key whatever its alpha is.
            const QRgb* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++m_counts[pLine[x] & 0xFFFFFF];
        }
    }

    // Starts with one box that holds all colours and keeps splitting until there are nColours
    // boxes or none can be split; each box then yields one average colour. At least one picture
    // must have been added, and nColours must not exceed 256, the size the result is padded to.
    std::vector<QRgb> Palette(int nColours) const
    {
        struct SBox
        {
            std::vector<std::pair<QRgb, int>> colours;
        };
        std::vector<SBox> boxes(1);
        for (const auto& [rgb, n] : m_counts)
            boxes[0].colours.emplace_back(rgb, n);
        auto channel = [](QRgb c, int k) {
            return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c);
        };
        while (static_cast<int>(boxes.size()) < nColours)
        {
            // Split the box with the widest spread, weighted by its share of the pixels.
            int nBest = -1;
            double dBest = 0;
            int nBestChannel = 0;
            for (std::size_t b = 0; b < boxes.size(); ++b)
            {
                // A box with a single colour is already exact and cannot be divided.
                if (boxes[b].colours.size() < 2)
                    continue;
                std::array<int, 3> lo{255, 255, 255};
                std::array<int, 3> hi{0, 0, 0};
                long long nPixels = 0;
                for (const auto& [rgb, n] : boxes[b].colours)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        lo[k] = std::min(lo[k], channel(rgb, k));
                        hi[k] = std::max(hi[k], channel(rgb, k));
                    }
                    nPixels += n;
                }
                // Finds the channel with the widest range. On a tie the earlier one stays, in the
                // order red, green, blue.
                int nChannel = 0;
                for (int k = 1; k < 3; ++k)
                    if (hi[k] - lo[k] > hi[nChannel] - lo[nChannel])
                        nChannel = k;
                // The root keeps large flat areas from taking all the splits. A spread of 40 over
                // 10000 pixels scores 4000 and goes before a spread of 100 over 400 pixels, which
                // scores 2000.
                const double dScore =
                    (hi[nChannel] - lo[nChannel]) * std::sqrt(static_cast<double>(nPixels));
                if (dScore > dBest)
                {
                    dBest = dScore;
                    nBest = static_cast<int>(b);
                    nBestChannel = nChannel;
                }
            }
            // Each box is down to one colour, so the pictures have fewer colours than asked for.
            if (nBest < 0)
                break;
            auto& colours = boxes[static_cast<std::size_t>(nBest)].colours;
            std::sort(colours.begin(), colours.end(),
                      [&](const auto& a, const auto& b)
                      { return channel(a.first, nBestChannel) < channel(b.first, nBestChannel); });
            long long nTotal = 0;
            for (const auto& c : colours)
                nTotal += c.second;
            // The cut falls where half the pixels are reached, not half the colours. Counts 5, 1,
            // 1, 1 are cut after the first. Counts 1, 1, 10 are cut after the second, because the
            // loop stops before the last colour and so leaves the upper box at least one.
            long long nRun = 0;
            std::size_t nSplit = 1;
            for (std::size_t i = 0; i + 1 < colours.size(); ++i)
            {
                nRun += colours[i].second;
                nSplit = i + 1;
                if (nRun * 2 >= nTotal)
                    break;
            }
            // The upper part is copied out before the box is cut short. The new box is appended
            // last, because push_back may move the boxes and leave the reference colours dangling.
            SBox upper;
            upper.colours.assign(colours.begin() + static_cast<std::ptrdiff_t>(nSplit),
                                 colours.end());
            colours.resize(nSplit);
            boxes.push_back(std::move(upper));
        }
        std::vector<QRgb> palette;
        for (const SBox& box : boxes)
        {
            // The average is weighted by pixel count, so a frequent colour pulls the entry towards
            // itself. Adding 0.5 before the cast rounds to the nearest value.
            double r = 0, g = 0, b = 0, n = 0;
            for (const auto& [rgb, count] : box.colours)
            {
                r += qRed(rgb) * count;
                g += qGreen(rgb) * count;
                b += qBlue(rgb) * count;
                n += count;
            }
            palette.push_back(qRgb(static_cast<int>(r / n + 0.5), static_cast<int>(g / n + 0.5),
                                   static_cast<int>(b / n + 0.5)));
        }
        // Pure black stays exact: the panels and the window's corners are black.
        if (std::find(palette.begin(), palette.end(), qRgb(0, 0, 0)) == palette.end())
            palette.front() = qRgb(0, 0, 0);
        // The encoder writes the palette as it stands behind a header that promises 256 entries,
        // so a shorter one would shift the pixel data.
        while (palette.size() < 256)
            palette.push_back(qRgb(0, 0, 0));
        return palette;
    }

private:
    // Sorted by colour, so the boxes are built in the same order on each run with the same
    // pictures.
    std::map<QRgb, int> m_counts;
};

// Translates colours to the nearest palette index and remembers each answer, because the search
// goes through the whole palette and the pictures repeat their colours a lot.
class CMapper
{
public:
    explicit CMapper(std::vector<QRgb> palette) : m_palette(std::move(palette)) {}

    std::uint8_t Index(QRgb rgb)
    {
        // The same mask as in the colour count, so pixels that differ in alpha alone share one
        // cache entry.
        rgb &= 0xFFFFFF;
        auto it = m_cache.find(rgb);
        if (it != m_cache.end())
            return it.value();
        int nBest = 0;
        // Larger than any possible distance, which is at most 9 * 255 * 255 = 585225, so the first
        // entry is always taken as a start.
        int nBestDistance = 1 << 30;
        for (std::size_t i = 0; i < m_palette.size(); ++i)
        {
            const int dr = qRed(rgb) - qRed(m_palette[i]);
            const int dg = qGreen(rgb) - qGreen(m_palette[i]);
            const int db = qBlue(rgb) - qBlue(m_palette[i]);
            // A squared distance that weighs green most and blue least, roughly as the eye does. A
            // difference of 10 costs 400 in green, 300 in red and 200 in blue.
            const int nDistance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // On equal distance the first entry wins, so the black entries that pad the palette
            // are not picked over an earlier black.
            if (nDistance < nBestDistance)
            {
                nBestDistance = nDistance;
                nBest = static_cast<int>(i);
            }
        }
        m_cache.insert(rgb, static_cast<std::uint8_t>(nBest));
        return static_cast<std::uint8_t>(nBest);
    }
    const std::vector<QRgb>& Palette() const { return m_palette; }

private:
    std::vector<QRgb> m_palette;
    QHash<QRgb, std::uint8_t> m_cache;
};

// Low byte first, as the .bmp format requires, whatever the byte order of the machine: 0x0102 is
// written as 02 01.
void Put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An 8-bit bottom-up .bmp with a 40-byte information header and 256 colours.
QByteArray EncodeBmp(const QImage& image, CMapper& mapper)
{
    // Rows of a .bmp are padded to a multiple of four bytes: a width of 83 takes 84 bytes, 450
    // takes 452, and 100 stays 100.
    const int nStride = (image.width() + 3) & ~3;
    const std::uint32_t nPixelBytes = static_cast<std::uint32_t>(nStride * image.height());
    // The pixels start after the file header, the information header and the palette of four bytes
    // per colour, at byte 1078.
    const std::uint32_t nOffset = 14 + 40 + 256 * 4;
    QByteArray out;
    out.append("BM");
    Put32(out, nOffset + nPixelBytes);
    Put32(out, 0);
    Put32(out, nOffset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(image.width()));
    // A positive height tells readers that the bottom row comes first, which the pixel loop has to
    // match.
    Put32(out, static_cast<std::uint32_t>(image.height()));
    // One plane and 8 bits per pixel, followed by 0 for uncompressed data.
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, nPixelBytes);
    // Horizontal and vertical resolution in pixels per metre, about 72 dots per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of the usual
    // order.
    for (QRgb c : mapper.Palette())
    {
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    for (int y = image.height() - 1; y >= 0; --y)
    {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Runs to the padded width; the columns beyond the image are filled with 0 and are not
        // shown.
        for (int x = 0; x < nStride; ++x)
            out.append(static_cast<char>(x < image.width() ? mapper.Index(pLine[x]) : 0));
    }
    return out;
}

// Replaces each pixel by its palette colour, so the preview shows what the .bmp file will look
// like.
QImage Quantised(const QImage& image, CMapper& mapper)
{
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        const QRgb* pIn = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* pOut = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pOut[x] = mapper.Palette()[mapper.Index(pIn[x])];
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && IsHelpArgument(argv[1]))
        return PrintUsage(kUsage);
    // Lets the tool draw without a display. It has to be set before the application object, which
    // picks its platform when constructed; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString strOut = QString::fromLocal8Bit(argv[1]);
    const QString strPreview = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(strOut);

    std::map<int, QImage> bitmaps;
    QImage mainFace = BaseFace(EFace::Main);
    // The buttons are drawn over this face without buttons, while mainFace later receives the
    // finished pictures.
    const QImage mainBase = mainFace;
    for (const SButton& button : kMainButtons)
    {
        bitmaps[button.nUp] = DrawButton(button, mainBase, false);
        bitmaps[button.nDown] = DrawButton(button, mainBase, true);
    }
    QImage historyFace = BaseFace(EFace::History);
    const QImage historyBase = historyFace;
    for (const SButton& button : kHistoryButtons)
    {
        // Numbers 139, 161, 246 and 244 already exist from the main face and are kept, so here
        // only 185 and 182 are drawn. A shared button needs the same width and height in both
        // tables, because its picture is pasted unscaled.
        if (bitmaps.count(button.nUp) == 0)
            bitmaps[button.nUp] = DrawButton(button, historyBase, false);
        if (button.nDown != 0)
            bitmaps[button.nDown] = DrawButton(button, historyBase, true);
    }
    // The faces carry the buttons' up pictures.
    auto paste = [&bitmaps](QImage& face, const std::vector<SButton>& buttons)
    {
        QPainter p(&face);
        for (const SButton& button : buttons)
            p.drawImage(button.x, button.y, bitmaps[button.nUp]);
    };
    // Comes after both loops, because pasting takes each up picture from the map and the history
    // face uses pictures from both.
    paste(mainFace, kMainButtons);
    paste(historyFace, kHistoryButtons);
    bitmaps[145] = mainFace;
    bitmaps[167] = historyFace;

    CMedianCut cut;
    // The palette depends on the pixel counts of all pictures, faces included, so counting must be
    // complete before it is made.
    for (const auto& [nId, image] : bitmaps)
        cut.Add(image);
    // One mapper serves all files. An index depends on the colour alone, so equal pixels in a face
    // and in its button get the same index.
    CMapper mapper(cut.Palette(256));
    for (const auto& [nId, image] : bitmaps)
    {
        QFile file(QStringLiteral("%1/%2.bmp").arg(strOut).arg(nId));
        // The first file that cannot be opened or written ends the run with 1; files written
        // before it stay in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(EncodeBmp(image, mapper)) < 0)
        {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        if (!strPreview.isEmpty())
        {
            QDir().mkpath(strPreview);
            // Pictures narrower than 120 are enlarged four times, so 100 by 20 becomes 400 by 80,
            // and the faces twice, to 900 by 250. The fast scaling repeats pixels and does not
            // blend in colours from outside the palette.
            Quantised(image, mapper)
                .scaled(image.size() * (image.width() < 120 ? 4 : 2), Qt::IgnoreAspectRatio,
                        Qt::FastTransformation)
                .save(QStringLiteral("%1/%2.png").arg(strPreview).arg(nId));
        }
    }
    return 0;
}
