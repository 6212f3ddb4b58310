/*
 * Paints the recent items as short text lines, scrolls them and opens the one that is clicked. The
 * items are read from the logic each time, and only the top index and the number of visible lines
 * are kept, in CListScroll. Scroll bar actions are translated into its codes, and the bar is then
 * set from the resulting top index. Painting and clicking use the same line height and top index,
 * so they must change together for a click to hit the line that is drawn.
 */
#include "CRecentListWnd.h"

#include "BytesText.h"
#include "CRecentList.h"
#include "IMainFrameLogic.h"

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
    // Qt then no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setObjectName(QString::number(IDC_RECENT_SCROLL));
    m_pScrollBar->setGeometry(kScrollRect.translated(kBorder, kBorder));
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QAbstractSlider::actionTriggered, this, &CRecentListWnd::OnScrollAction);
    // Comes last because it needs the font, geometry and margins set above.
    MeasureFont();
}

int CRecentListWnd::ItemCount() const
{
    return static_cast<int>(m_logic.RecentList().m_items.size());
}

// Lines are packed 4 pixels tighter than the font. The contents are 74 - 2 = 72 pixels high, so a
// font height of 16 gives lines of 12 and 6 visible lines. The minimum of 1 protects the divisions
// here and in mousePressEvent.
void CRecentListWnd::MeasureFont()
{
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
    if (!m_scroll.BarVisible(nCount))
    {
        m_pScrollBar->hide();
    }
    else
    {
        const QSignalBlocker blocker(m_pScrollBar);
        // Ten items on 6 visible lines give the range 0 to 4; with 6 items or fewer the bar is
        // hidden.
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
    // This code has no case in CListScroll::Scroll, so actions not listed below, such as jumping
    // to either end, leave the list where it is.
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
    // Qt emits actionTriggered after moving the slider position but before taking it over as the
    // value, so the position set afterwards is the one that counts.
    OnVScroll(nCode, m_pScrollBar->sliderPosition());
    // The scroll bar shows the list's own position, not its own step.
    m_pScrollBar->setSliderPosition(m_scroll.TopIndex());
}

void CRecentListWnd::OnVScroll(int nCode, int nThumb)
{
    if (!m_scroll.Scroll(nCode, nThumb, ItemCount()))
        return;
    const QSignalBlocker blocker(m_pScrollBar);
    // The bar limits the value to its range, while a page down may go further: from 0 to 6 with
    // ten items, where the range ends at 4. The true position is therefore the one in m_scroll.
    m_pScrollBar->setValue(m_scroll.TopIndex());
    update();
}

void CRecentListWnd::paintEvent(QPaintEvent*)
{
    if (m_bMeasureFont)
        MeasureFont();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(52, 60, 70));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, hence the
    // -1.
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
    for (int j = 0; j < m_scroll.VisibleLines(); ++j)
    {
        const int i = m_scroll.TopIndex() + j;
        if (i < 0 || i >= nCount)
            break;
        const CHistoryItem& item = *list.m_items[static_cast<std::size_t>(i)];
        // The fill reaches one pixel into the next line, whose own fill then covers it; this works
        // because lines are drawn from top to bottom.
        const QRect line(0, j * m_nLineHeight, kTextRight, m_nLineHeight + 1);
        painter.fillRect(line, Qt::black);
        painter.setPen(QColor::fromRgb(item.m_bOpened ? kOpenedColour : kUnopenedColour));
        painter.drawText(line.left(), line.top() + nBaseline, TextFromBytes(item.m_strTitle));
    }
}

void CRecentListWnd::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    const int y = pEvent->position().toPoint().y() - contentsRect().top();
    // Without this test a click on the top border would open the first line, since integer
    // division turns -1 / 12 into 0.
    if (y < 0)
        return;
    const int i = m_scroll.TopIndex() + y / m_nLineHeight;
    if (i >= ItemCount())
        return;
    m_logic.RecentList().m_items[static_cast<std::size_t>(i)]->Open(m_logic.HistoryHost());
    update();
}
