/*
 * Binds a skinned Qt window to the main frame's logic in both directions. Button commands, paints,
 * activation and closing go to m_logic, and the logic calls back through the view methods to show,
 * hide, repaint or close the window. The status text lives in the logic and is read anew when
 * needed: PaintFace draws it, and SyncStatusText copies it to a child widget for screen readers.
 * The history window exists from the constructor until DestroyHistoryWindow or the destructor, so
 * the methods that use it test the pointer first.
 */
#include "CMainFrameWnd.h"

#include "BytesText.h"
#include "CDatafileNotice.h"
#include "CHistoryWnd.h"
#include "CRecentListWnd.h"
#include "CSkinButtonWnd.h"
#include "IMainFrameLogic.h"
#include "SkinAccessibility.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CMainFrameWnd::CMainFrameWnd(IMainFrameLogic& logic)
    : m_logic(logic), m_fontStatus(QStringLiteral("Arial"), 8)
{
    // AddForButtons walks the frame's button list, so the buttons must be added before it runs,
    // and its labels pair with them by position: the fourth, ID_CLOSE at (16, 86), gets the fourth
    // name. CreateRecentList relies on the same order through m_buttonWnds[3].
    AddButton(142, 147, ID_SETTINGS, 16, 14);
    AddButton(140, 144, ID_HISTORY, 16, 38);
    AddButton(139, 143, ID_HELP_PAGE, 16, 61);
    AddButton(141, 146, ID_CLOSE, 16, 86);
    AddButton(161, 160, ID_HOMEPAGE, 347, 18);
    AddButton(246, 247, ID_MINIMIZE, 419, 5);
    AddButton(244, 245, ID_CLOSE, 430, 5);

    QRect workArea(0, 0, 1024, 768);
    if (const QScreen* pScreen = QGuiApplication::primaryScreen())
        workArea = pScreen->availableGeometry();
    CreateSkinned(nullptr, -1, -1, workArea.x() + workArea.width(),
                  workArea.y() + workArea.height(), IDB_MAIN_FACE);
    InstallSkinAccessibility();
    // The names are the buttons' labels; the pictures without one are named by their use.
    m_buttonWnds = CSkinButtonWnd::AddForButtons(
        *this,
        {QStringLiteral("Settings"), QStringLiteral("History"), QStringLiteral("Help"),
         QStringLiteral("Close"), QStringLiteral("Home page"), QStringLiteral("Minimize"),
         QStringLiteral("Close")},
        [this](int nCommand) { OnButton(nCommand); });
    m_pStatusText = new CSkinStatusText(this, kStatusRect);
    SyncStatusText();
    m_pHistoryWnd = std::make_unique<CHistoryWnd>(*this, logic);
}

CMainFrameWnd::~CMainFrameWnd()
{
    // The history window is owned here, not by Qt's parent chain.
    m_pHistoryWnd.reset();
}

void CMainFrameWnd::OnButton(int nCommand)
{
    m_logic.OnCommand(nCommand);
}

void CMainFrameWnd::RepaintSkin()
{
    update();
}

void CMainFrameWnd::SyncStatusText()
{
    m_pStatusText->SetText(TextFromBytes(m_logic.StatusText()));
}

void CMainFrameWnd::PaintFace(QPainter& painter)
{
    painter.fillRect(kStatusRect, Qt::black);
    painter.setClipRect(kStatusRect);
    painter.setFont(m_fontStatus);
    painter.setPen(QColor::fromRgb(kStatusColour));
    // With an ascent of 11 and a height of 14 the baseline is 92 + 11 - (14 - 12) / 2 = 102; the
    // clip cuts off what still overhangs the line.
    const QFontMetrics metrics(m_fontStatus);
    // The font is taller than the line: its glyphs sit centred in it.
    const int nBaseline =
        kStatusRect.top() + metrics.ascent() - (metrics.height() - kStatusRect.height()) / 2;
    painter.drawText(kStatusRect.left(), nBaseline, TextFromBytes(m_logic.StatusText()));
    painter.setClipping(false);
}

void CMainFrameWnd::paintEvent(QPaintEvent* pEvent)
{
    CGfxFrameWnd::paintEvent(pEvent);
    // The logic's paint step may ask a modal question; it runs once this paint is done.
    if (m_bPaintPending)
        return;
    // Paints that arrive before the queued call has run share that one call. The flag is cleared
    // before OnPaint, so a paint that happens while OnPaint runs, under a modal question for
    // example, can queue the next one.
    m_bPaintPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            m_bPaintPending = false;
            m_logic.OnPaint();
        },
        Qt::QueuedConnection);
}

void CMainFrameWnd::changeEvent(QEvent* pEvent)
{
    CGfxFrameWnd::changeEvent(pEvent);
    // ActivationChange comes on losing the activation as well as on gaining it; only the gain is
    // passed on.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow())
        m_logic.OnActivate();
}

void CMainFrameWnd::closeEvent(QCloseEvent* pEvent)
{
    m_logic.OnClose();
    pEvent->accept();
}

void CMainFrameWnd::Invalidate()
{
    SyncStatusText();
    update();
}

void CMainFrameWnd::UpdateWindow()
{
    SyncStatusText();
    // repaint() paints before it returns, where Invalidate's update() only schedules a paint for
    // the event loop.
    repaint();
}

void CMainFrameWnd::ShowWindow(int nShowCmd)
{
    switch (nShowCmd)
    {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        showMinimized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        showNormal();
        break;
    default:
        show();
        break;
    }
}

void CMainFrameWnd::SetForegroundWindow()
{
    raise();
    activateWindow();
}

bool CMainFrameWnd::IsWindowVisible() const
{
    return isVisible();
}

void CMainFrameWnd::PostClose()
{
    // Queued, so the window closes from the event loop after the calling logic has returned, and
    // closeEvent does not run inside that call.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrameWnd::CreateRecentList()
{
    if (m_pRecentList != nullptr)
        return;
    m_pRecentList = new CRecentListWnd(this, m_logic, m_fontStatus);
    // In the Tab order after the left column (Close), before the home page.
    QWidget::setTabOrder(m_buttonWnds[3], m_pRecentList);
    m_pRecentList->show();
    m_pRecentList->ListChanged();
}

void CMainFrameWnd::RecentListChanged()
{
    if (m_pRecentList != nullptr)
        m_pRecentList->ListChanged();
}

bool CMainFrameWnd::IsHistoryInFront() const
{
    return m_pHistoryWnd != nullptr && m_pHistoryWnd->m_bInFront;
}

void CMainFrameWnd::ShowHistoryWindow()
{
    if (m_pHistoryWnd != nullptr)
        m_pHistoryWnd->Show();
}

void CMainFrameWnd::RefreshHistoryWindow()
{
    if (m_pHistoryWnd != nullptr)
        m_pHistoryWnd->Refresh();
}

void CMainFrameWnd::BringHistoryToFront()
{
    if (m_pHistoryWnd == nullptr)
        return;
    hide();
    m_pHistoryWnd->showNormal();
    m_pHistoryWnd->raise();
    m_pHistoryWnd->activateWindow();
}

void CMainFrameWnd::DestroyHistoryWindow()
{
    // From here on the history methods do nothing and IsHistoryInFront answers false.
    m_pHistoryWnd.reset();
}

void CMainFrameWnd::ShowDatafileNotice(const std::string& strText)
{
    auto* pNotice = new CDatafileNotice(this, TextFromBytes(strText));
    m_pNotice = pNotice;
    pNotice->show();
}
