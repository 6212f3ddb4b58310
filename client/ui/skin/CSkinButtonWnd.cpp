#include "CSkinButtonWnd.h"

#include "CGfxFrameWnd.h"
#include "CSkinButton.h"

#include <QKeyEvent>
#include <QPainter>

CSkinButtonWnd::CSkinButtonWnd(QWidget* pFrame, const CSkinButton& button, const QString& strName,
                               std::function<void(int)> fnCommand)
    : QAbstractButton(pFrame), m_button(button)
{
    setText(strName);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(
        button.HotRect().adjusted(-kFocusMargin, -kFocusMargin, kFocusMargin, kFocusMargin));
    const std::int32_t nCommand = button.m_nCommand;
    connect(this, &QAbstractButton::clicked, this,
            [fnCommand = std::move(fnCommand), nCommand] { fnCommand(nCommand); });
    // A button without bitmaps cannot be pressed with the mouse, nor with the keyboard.
    if (button.HotRect().isEmpty())
        hide();
}

void CSkinButtonWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect hot = rect().adjusted(kFocusMargin, kFocusMargin, -kFocusMargin, -kFocusMargin);
    if (isDown())
        m_button.m_bmpDown.Draw(painter, hot.x(), hot.y(), m_button.m_bmpDown.Width(),
                                m_button.m_bmpDown.Height(), true);
    if (!hasFocus())
        return;
    // A frame just outside the button in the accent green of the face's marks: round for the
    // round home-page button, a rounded rectangle for the plates and the small buttons.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgb(kFocusColour), 1.5));
    const QRectF frame = QRectF(hot).adjusted(-1.25, -1.25, 1.25, 1.25);
    if (hot.width() == hot.height() && hot.width() > 30)
        painter.drawEllipse(frame);
    else
        painter.drawRoundedRect(frame, 3, 3);
}

void CSkinButtonWnd::keyPressEvent(QKeyEvent* pEvent)
{
    // Space is the button's own key; Enter presses it too, as on a dialog's buttons.
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) &&
        !pEvent->isAutoRepeat())
    {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(pEvent);
}

std::vector<CSkinButtonWnd*>
CSkinButtonWnd::AddForButtons(CGfxFrameWnd& frame, const std::vector<QString>& names,
                              const std::function<void(int)>& fnCommand)
{
    std::vector<CSkinButtonWnd*> wnds;
    const CSkinButtonList& buttons = frame.Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        wnds.push_back(new CSkinButtonWnd(&frame, *buttons[i],
                                          i < names.size() ? names[i] : QString(), fnCommand));
    return wnds;
}
