#pragma once

#include <QAbstractButton>

#include <functional>
#include <vector>

class CGfxFrameWnd;
class CSkinButton;

// The keyboard's and the screen reader's side of a skin button: a push button without a look
// of its own over the button's hot rectangle. It takes the focus in the Tab order, shows a
// focus mark in the skin's colours, draws the down bitmap while a key holds it, and sends the
// button's command on Space, Enter or a screen reader's press. The mouse is left to the frame,
// which presses and releases the bitmap button beneath.
class CSkinButtonWnd : public QAbstractButton
{
    Q_OBJECT

public:
    // The mark's colour and its distance outside the hot rectangle.
    static constexpr QRgb kFocusColour = 0xFF00D66E;
    static constexpr int kFocusMargin = 2;

    CSkinButtonWnd(QWidget* pFrame, const CSkinButton& button, const QString& strName,
                   std::function<void(int)> fnCommand);

    // One for each of the frame's buttons, in their order (which is the Tab order), named by
    // strNames in that order; fnCommand receives the command of the one pressed.
    static std::vector<CSkinButtonWnd*> AddForButtons(CGfxFrameWnd& frame,
                                                      const std::vector<QString>& names,
                                                      const std::function<void(int)>& fnCommand);

    const CSkinButton& Button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    const CSkinButton& m_button;
};
