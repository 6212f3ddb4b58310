#pragma once

#include <QIcon>
#include <QPixmap>

// The engine's bitmaps and icons by resource number, drawn by the program itself. A resource
// library (engine_l.rcc) may replace any of them with :/engine_l/bitmaps/N.png or
// :/engine_l/icons/N.png, which are searched first.
class CEngineArtwork
{
public:
    enum : int
    {
        IDB_LOGO = 107,        // 320 x 256, the product logo
        IDB_TEST_SIGNAL = 139, // 224 x 104, the words TEST SIGNAL
        IDI_PROGRAM = 128,
    };

    static QPixmap Bitmap(int nId);
    static QIcon Icon(int nId);
    // The icon as a picture of the given size.
    static QPixmap IconPixmap(int nId, int nSize);
};
