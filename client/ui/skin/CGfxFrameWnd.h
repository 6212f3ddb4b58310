#pragma once

#include "CSkinBitmap.h"
#include "CSkinButton.h"

#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <cstdint>

// A frame window without title bar, menu or border: a rounded rectangle painted from one
// background bitmap, with bitmap buttons on it, moved by dragging its face. Derived windows
// supply OnButton and RepaintSkin.
class CGfxFrameWnd : public QWidget
{
    Q_OBJECT

public:
    // The size of a window whose background bitmap is missing.
    static constexpr int kFallbackWidth = 450;
    static constexpr int kFallbackHeight = 125;
    static constexpr int kCornerSize = 14;

    CGfxFrameWnd();
    ~CGfxFrameWnd() override;

    // Makes the window from background bitmap nBitmapId with the buttons added so far plus
    // those given. (x, y) is the top-left position; when either is -1 the window's
    // bottom-right corner is placed at (nRight, nBottom), both exclusive. With a parent the
    // window is a pop-up owned by it; without, a top-level frame titled with the first line
    // of string 128 and showing the program icon. The window stays hidden.
    bool CreateSkinned(QWidget* pParent, int x, int y, int nRight, int nBottom, int nBitmapId,
                       CSkinButtonList buttons = {});
    // Loads both bitmaps and appends a button (before or after CreateSkinned).
    void AddButton(int nUpId, int nDownId, std::int32_t nCommand, int x, int y);

    const CSkinBitmap& Background() const { return m_bmpBackground; }
    int BitmapId() const { return m_nBitmapId; }
    const CSkinButtonList& Buttons() const { return m_buttons; }
    const CSkinButton* PressedButton() const { return m_pPressed; }
    bool IsDragging() const { return m_bDragging; }
    // The window's shape: a rounded rectangle with 14 x 14 corner ellipses.
    const QRegion& SkinRegion() const { return m_region; }

    // The rounded-rectangle region of a window of that size.
    static QRegion RoundRegion(int nWidth, int nHeight);
    // The program icon (icon 128): the client's menu icon.
    static QIcon ProgramIcon();

protected:
    // A skin button was clicked: pressed and released over a button.
    virtual void OnButton(int nCommand);
    // The palette changed: the face is drawn again.
    virtual void RepaintSkin();
    // Draws over the face, after the background and the button being pressed or released.
    virtual void PaintFace(QPainter& painter);

    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    bool event(QEvent* pEvent) override;

private:
    CSkinButton* ButtonAt(const QPoint& point) const;
    void ColourControl(QObject* pChild);

    CSkinButtonList m_buttons;
    CSkinBitmap m_bmpBackground;
    int m_nBitmapId = 0;
    QRegion m_region;
    CSkinButton* m_pPressed = nullptr;
    // The button released last: its up bitmap is drawn over the face.
    CSkinButton* m_pReleased = nullptr;
    bool m_bDragging = false;
    QPoint m_ptAnchor;
};
