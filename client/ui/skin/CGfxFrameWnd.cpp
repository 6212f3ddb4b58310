#include "CGfxFrameWnd.h"

#include "ClientStrings.h"
#include "ProgramIcon.h"

#include <QBitmap>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <string>

namespace
{

// Control colours of the skin's own controls: edits and lists green on black, statics grey on
// black.
constexpr const char* kControlColours =
    "QLineEdit, QTextEdit, QPlainTextEdit, QListWidget, QListView, QComboBox, QSpinBox"
    " { color: rgb(0, 255, 0); background-color: black; }"
    " QLabel, QCheckBox, QRadioButton, QGroupBox"
    " { color: rgb(160, 160, 160); background-color: black; }"
    // Scroll bars in the face's colours, arrows kept as small steps at both ends.
    " QScrollBar:vertical { background: rgb(12, 14, 18); width: 10px; margin: 9px 0 9px 0; }"
    " QScrollBar::handle:vertical { background: rgb(70, 82, 98); min-height: 8px;"
    " border-radius: 3px; margin: 0 1px 0 1px; }"
    " QScrollBar::handle:vertical:hover { background: rgb(0, 170, 90); }"
    " QScrollBar::sub-line:vertical { subcontrol-position: top; subcontrol-origin: margin;"
    " height: 9px; background: rgb(40, 47, 57); }"
    " QScrollBar::add-line:vertical { subcontrol-position: bottom; subcontrol-origin: margin;"
    " height: 9px; background: rgb(40, 47, 57); }"
    " QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical"
    " { width: 4px; height: 4px; background: rgb(150, 164, 182); }"
    " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

// Set on a control that carries the skin's colours.
constexpr const char* kSkinColoured = "zephraSkinColoured";

QString FirstLine(const std::string& strText)
{
    // Without a line break find gives npos, and substr then returns the whole text.
    const std::string strLine = strText.substr(0, strText.find('\n'));
    return QString::fromUtf8(strLine.data(), static_cast<qsizetype>(strLine.size()));
}

} // namespace

CGfxFrameWnd::CGfxFrameWnd()
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
}

CGfxFrameWnd::~CGfxFrameWnd() = default;

QRegion CGfxFrameWnd::RoundRegion(int nWidth, int nHeight)
{
    // An empty region stands for a size without area, for which no bitmap could be painted.
    if (nWidth <= 0 || nHeight <= 0)
        return QRegion();
    QBitmap mask(nWidth, nHeight);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    // drawRoundedRect takes radii, so the 14-pixel corner ellipse becomes 7.
    painter.drawRoundedRect(QRectF(0, 0, nWidth, nHeight), kCornerSize / 2.0, kCornerSize / 2.0);
    // Painting must end before the bitmap is read. The region then consists of the pixels set to
    // color1.
    painter.end();
    return QRegion(mask);
}

QIcon CGfxFrameWnd::ProgramIcon()
{
    return ::ProgramIcon(EProgramIcon::Client);
}

void CGfxFrameWnd::AddButton(int nUpId, int nDownId, std::int32_t nCommand, int x, int y)
{
    // The list owns each button through a unique_ptr, so m_pPressed and m_pReleased stay valid
    // when the list grows.
    m_buttons.push_back(std::make_unique<CSkinButton>(nUpId, nDownId, nCommand, x, y));
}

bool CGfxFrameWnd::CreateSkinned(QWidget* pParent, int x, int y, int nRight, int nBottom,
                                 int nBitmapId, CSkinButtonList buttons)
{
    for (auto& pButton : buttons)
        m_buttons.push_back(std::move(pButton));
    m_pPressed = nullptr;
    m_pReleased = nullptr;
    m_bDragging = false;

    m_nBitmapId = nBitmapId;
    m_bmpBackground.LoadBitmapResource(nBitmapId);
    const int nWidth = m_bmpBackground.IsEmpty() ? kFallbackWidth : m_bmpBackground.Width();
    const int nHeight = m_bmpBackground.IsEmpty() ? kFallbackHeight : m_bmpBackground.Height();
    if (x == -1 || y == -1)
    {
        x = nRight - nWidth;
        y = nBottom - nHeight;
    }
    m_region = RoundRegion(nWidth, nHeight);

    const Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    setParent(pParent, flags);
    // Outside the shape the window is transparent: a Wayland compositor takes the mask only as
    // the input region and shows the whole buffer, so the corners must carry no colour.
    setAttribute(Qt::WA_TranslucentBackground);
    if (pParent == nullptr)
    {
        setWindowTitle(FirstLine(ClientStrings().Get(IDS_CLIENT_TITLE)));
        setWindowIcon(ProgramIcon());
    }
    setFixedSize(nWidth, nHeight);
    move(x, y);
    setMask(m_region);
    return true;
}

void CGfxFrameWnd::ColourControl(QObject* pChild)
{
    // The skin's colours go on the frame's own controls, never on the frame: a style sheet on
    // the frame would reach every dialog and message box that has the frame as its parent.
    auto* pWidget = qobject_cast<QWidget*>(pChild);
    if (pWidget == nullptr || pWidget->isWindow() || pWidget->property(kSkinColoured).toBool())
        return;
    pWidget->setProperty(kSkinColoured, true);
    // A control's own rules come after the skin's, so they win.
    pWidget->setStyleSheet(QString::fromLatin1(kControlColours) + pWidget->styleSheet());
}

void CGfxFrameWnd::OnButton(int) {}

void CGfxFrameWnd::RepaintSkin()
{
    // update only queues a repaint, so several palette events in a row can end in one painting.
    update();
}

void CGfxFrameWnd::PaintFace(QPainter&) {}

void CGfxFrameWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Qt clips painting to the mask only where the window system cuts the window itself (X11):
    // the corners stay transparent for a compositor that shows the whole buffer.
    if (!m_region.isEmpty())
        painter.setClipRegion(m_region);
    if (m_bmpBackground.IsEmpty())
        painter.fillRect(rect(), Qt::black);
    else
        m_bmpBackground.Draw(painter, 0, 0, width(), height(), true);
    if (m_pPressed != nullptr)
        m_pPressed->m_bmpDown.Draw(painter, m_pPressed->m_nX, m_pPressed->m_nY,
                                   m_pPressed->m_bmpDown.Width(), m_pPressed->m_bmpDown.Height(),
                                   true);
    else if (m_pReleased != nullptr)
        m_pReleased->m_bmpUp.Draw(painter, m_pReleased->m_nX, m_pReleased->m_nY,
                                  m_pReleased->m_bmpUp.Width(), m_pReleased->m_bmpUp.Height(),
                                  true);
    PaintFace(painter);
}

CSkinButton* CGfxFrameWnd::ButtonAt(const QPoint& point) const
{
    for (const auto& pButton : m_buttons)
        if (pButton->HotRect().contains(point))
            return pButton.get();
    return nullptr;
}

void CGfxFrameWnd::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(pEvent);
    // Qt grabs the mouse for this window from the press until the release.
    setFocus(Qt::MouseFocusReason);
    const QPoint point = pEvent->position().toPoint();
    m_pPressed = ButtonAt(point);
    if (m_pPressed != nullptr)
    {
        m_pReleased = nullptr;
        repaint(m_pPressed->HotRect());
        return;
    }
    m_ptAnchor = point;
    // Where the window manager or the compositor can move the window (always on Wayland, where
    // a program cannot place its windows), it takes the drag; else the window follows the mouse.
    m_bDragging = windowHandle() == nullptr || !windowHandle()->startSystemMove();
}

void CGfxFrameWnd::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!(pEvent->buttons() & Qt::LeftButton) || !m_bDragging || m_pPressed != nullptr)
        return;
    const QPoint point = pEvent->position().toPoint();
    // The window moves by the pointer's distance from the anchor: with anchor (10, 10), pointer
    // (15, 12) and window at (100, 100) it goes to (105, 102). The pointer is then over the anchor
    // again, so steps do not add up.
    move(point.x() + x() - m_ptAnchor.x(), point.y() + y() - m_ptAnchor.y());
}

void CGfxFrameWnd::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(pEvent);
    m_bDragging = false;
    CSkinButton* pPressed = m_pPressed;
    if (pPressed == nullptr)
        return;
    // The state changes before the repaint, otherwise paintEvent would draw the down bitmap again.
    // It is also settled before OnButton runs, so a handler that opens a dialog finds no button
    // pressed.
    m_pPressed = nullptr;
    m_pReleased = pPressed;
    repaint(pPressed->HotRect());
    // Letting go away from the buttons still brings back the up bitmap but sends no command.
    if (ButtonAt(pEvent->position().toPoint()) != nullptr)
        OnButton(pPressed->m_nCommand);
}

void CGfxFrameWnd::changeEvent(QEvent* pEvent)
{
    // The call is virtual, so a derived window's own RepaintSkin runs here.
    if (pEvent->type() == QEvent::PaletteChange)
        RepaintSkin();
    QWidget::changeEvent(pEvent);
}

bool CGfxFrameWnd::event(QEvent* pEvent)
{
    // No system palette exists on a true-colour desktop: a palette change of the application
    // or of the window repaints the face.
    if (pEvent->type() == QEvent::ApplicationPaletteChange)
        RepaintSkin();
    else if (pEvent->type() == QEvent::ChildPolished)
        ColourControl(static_cast<QChildEvent*>(pEvent)->child());
    return QWidget::event(pEvent);
}
