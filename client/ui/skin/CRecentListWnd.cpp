/*
 * Draws the logic's recent items as short text lines and turns clicks, keys and scroll bar actions
 * into opening an item or moving the view. The items stay in m_logic; this widget keeps the scroll
 * state in m_scroll and the caret in m_nCurrent. The top index in m_scroll decides what is shown,
 * and the scroll bar is set from it after a change. When the list's contents change, ListChanged
 * must be called, so that view, caret, bar and screen reader start again from the new list.
 */
#include "CRecentListWnd.h"

#include "BytesText.h"
#include "CRecentList.h"
#include "IMainFrameLogic.h"
#include "SkinAccessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace
{
constexpr int kBorder = 1;
constexpr QRect kListRect(137, 14, 190, 74);
constexpr QRect kScrollRect(180, 0, 10, 74);
constexpr int kTextRight = 189;
} // namespace

CRecentListWnd::CRecentListWnd(QWidget* pParent, IMainFrameLogic& logic, const QFont& font)
    : QWidget(pParent), m_logic(logic)
{
    setObjectName(QString::number(IDC_RECENT_LIST));
    setFont(font);
    setGeometry(kListRect);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    // The promise to cover the whole widget is kept by paintEvent, which fills its full rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setObjectName(QString::number(IDC_RECENT_SCROLL));
    // The list itself takes the keys that scroll it.
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Recent items"));
    m_pScrollBar->setGeometry(kScrollRect.translated(kBorder, kBorder));
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QAbstractSlider::actionTriggered, this, &CRecentListWnd::OnScrollAction);
    MeasureFont();
}

int CRecentListWnd::ItemCount() const
{
    return static_cast<int>(m_logic.RecentList().m_items.size());
}

void CRecentListWnd::MeasureFont()
{
    // Lines are packed 4 pixels tighter than the font, but not below 1, since the height is a
    // divisor here and in mousePressEvent. A font height of 14 gives lines of 10, and the 72
    // pixels inside the border hold 7 of them.
    m_nLineHeight = QFontMetrics(font()).height() - 4;
    if (m_nLineHeight < 1)
        m_nLineHeight = 1;
    m_scroll.SetVisibleLines(contentsRect().height() / m_nLineHeight);
    m_bMeasureFont = false;
}

void CRecentListWnd::ListChanged()
{
    if (m_bMeasureFont)
        MeasureFont();
    m_scroll.Reset();
    const int nCount = ItemCount();
    // The caret follows the view back to the newest item.
    m_nCurrent = m_nCurrent >= 0 && nCount > 0 ? 0 : -1;
    // Told after the scroll position and the caret are reset, as a screen reader may ask for both
    // at once.
    RecentListAccessibleChanged(this);
    if (!m_scroll.BarVisible(nCount))
    {
        m_pScrollBar->hide();
    }
    else
    {
        const QSignalBlocker blocker(m_pScrollBar);
        m_pScrollBar->setRange(0, m_scroll.RangeMax(nCount));
        m_pScrollBar->setPageStep(m_scroll.VisibleLines());
        m_pScrollBar->setSingleStep(1);
        m_pScrollBar->setValue(m_scroll.TopIndex());
        m_pScrollBar->show();
    }
    update();
}

void CRecentListWnd::OnScrollAction(int nAction)
{
    int nCode = CListScroll::SB_ENDSCROLL;
    switch (nAction)
    {
    case QAbstractSlider::SliderSingleStepSub:
        nCode = CListScroll::SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        nCode = CListScroll::SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        nCode = CListScroll::SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        nCode = CListScroll::SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderMove:
        nCode = CListScroll::SB_THUMBTRACK;
        break;
    default:
        break;
    }
    // Qt signals the action after it has moved sliderPosition but before it takes that as the
    // value, so the position set below replaces the one Qt had proposed.
    OnVScroll(nCode, m_pScrollBar->sliderPosition());
    // The scroll bar shows the list's own position, not its own step.
    m_pScrollBar->setSliderPosition(m_scroll.TopIndex());
}

void CRecentListWnd::OnVScroll(int nCode, int nThumb)
{
    if (!m_scroll.Scroll(nCode, nThumb, ItemCount()))
        return;
    SyncScrollBar();
    update();
}

void CRecentListWnd::paintEvent(QPaintEvent*)
{
    if (m_bMeasureFont)
        MeasureFont();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(52, 60, 70));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect client = contentsRect();
    painter.setClipRect(client);
    painter.translate(client.topLeft());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // The font's leading and descent overhang the short lines; centre the glyphs in them.
    const int nBaseline = metrics.ascent() - (metrics.height() - m_nLineHeight) / 2;
    const CRecentList& list = m_logic.RecentList();
    const int nCount = ItemCount();
    // The caret's line, while the list has the focus, on a band of the face's dark green.
    const int nCaret = hasFocus() ? m_nCurrent : -1;
    for (int j = 0; j < m_scroll.VisibleLines(); ++j)
    {
        const int i = m_scroll.TopIndex() + j;
        if (i < 0 || i >= nCount)
            break;
        const CHistoryItem& item = *list.m_items[static_cast<std::size_t>(i)];
        // The extra pixel of height overlaps the next line, whose own fill is painted later and
        // covers it.
        const QRect line(0, j * m_nLineHeight, kTextRight, m_nLineHeight + 1);
        painter.fillRect(line, i == nCaret ? QColor::fromRgb(kCaretColour) : QColor(Qt::black));
        painter.setPen(QColor::fromRgb(item.m_bOpened ? kOpenedColour : kUnopenedColour));
        painter.drawText(line.left(), line.top() + nBaseline, TextFromBytes(item.m_strTitle));
    }
}

void CRecentListWnd::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    const int y = pEvent->position().toPoint().y() - contentsRect().top();
    if (y < 0)
        return;
    OpenItem(m_scroll.TopIndex() + y / m_nLineHeight);
}

void CRecentListWnd::OpenItem(int i)
{
    // Also catches a click below the last item and a caret of -1.
    if (i < 0 || i >= ItemCount())
        return;
    m_logic.RecentList().m_items[static_cast<std::size_t>(i)]->Open(m_logic.HistoryHost());
    update();
}

QRect CRecentListWnd::LineRect(int i) const
{
    const int j = i - m_scroll.TopIndex();
    if (i < 0 || i >= ItemCount() || j < 0 || j >= m_scroll.VisibleLines())
        return QRect();
    const QRect client = contentsRect();
    return QRect(client.left(), client.top() + j * m_nLineHeight, kTextRight, m_nLineHeight);
}

QString CRecentListWnd::ItemTitle(int i) const
{
    if (i < 0 || i >= ItemCount())
        return QString();
    return TextFromBytes(m_logic.RecentList().m_items[static_cast<std::size_t>(i)]->m_strTitle);
}

void CRecentListWnd::focusInEvent(QFocusEvent* pEvent)
{
    // On the first focus the caret goes to the top visible item, which need not be item 0; an
    // existing caret stays.
    if (m_nCurrent < 0 && ItemCount() > 0)
        SetCurrent(m_scroll.TopIndex() < ItemCount() ? m_scroll.TopIndex() : 0);
    // The base class repaints on a focus change, which brings up the caret's band.
    QWidget::focusInEvent(pEvent);
}

void CRecentListWnd::keyPressEvent(QKeyEvent* pEvent)
{
    using Move = CListScroll::ECaretMove;
    switch (pEvent->key())
    {
    case Qt::Key_Up:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::Up, ItemCount()));
    case Qt::Key_Down:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::Down, ItemCount()));
    case Qt::Key_PageUp:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::PageUp, ItemCount()));
    case Qt::Key_PageDown:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::PageDown, ItemCount()));
    case Qt::Key_Home:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::Home, ItemCount()));
    case Qt::Key_End:
        return SetCurrent(m_scroll.MoveCaret(m_nCurrent, Move::End, ItemCount()));
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key opens the item once, not at every repeat.
        if (!pEvent->isAutoRepeat())
            OpenItem(m_nCurrent);
        return;
    default:
        QWidget::keyPressEvent(pEvent);
    }
}

void CRecentListWnd::SetCurrent(int i)
{
    if (i < 0)
        return;
    m_nCurrent = i;
    if (m_scroll.ScrollIntoView(i, ItemCount()))
        SyncScrollBar();
    update();
    // Without the focus the caret is not drawn, so there is nothing to announce.
    if (hasFocus())
        RecentListAccessibleCaret(this, i);
}

void CRecentListWnd::SyncScrollBar()
{
    const QSignalBlocker blocker(m_pScrollBar);
    m_pScrollBar->setValue(m_scroll.TopIndex());
}
