#pragma once

#include <QPixmap>

// The wizard's pictures, by bitmap number, from the library's resources (a null pixmap for a
// number it does not have).
QPixmap WizBitmap(int nBitmap);
