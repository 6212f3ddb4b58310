#include "CHistoryWnd.h"

#include "BytesText.h"
#include "CSkinButtonWnd.h"
#include "CUserHistory.h"
#include "ClientStrings.h"
#include "IMainFrameLogic.h"
#include "IMainFrameView.h"
#include "SkinAccessibility.h"
#include "messages/MessageService.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

using namespace zephra::platform;

namespace
{
constexpr int kItemRole = Qt::UserRole;
constexpr QRect kListRect(137, 14, 190, 79);

// Replaces only the first "%d": "Delete %d items?" with 3 becomes "Delete 3 items?". A text
// without the mark comes back unchanged.
std::string ReplaceCount(std::string strText, int nCount)
{
    const std::size_t nPos = strText.find("%d");
    if (nPos != std::string::npos)
        strText.replace(nPos, 2, std::to_string(nCount));
    return strText;
}
} // namespace

CHistoryWnd::CHistoryWnd(QWidget& mainWnd, IMainFrameLogic& logic)
    : m_mainWnd(mainWnd), m_logic(logic)
{
    AddButton(185, 186, ID_DELETE, 15, 25);
    AddButton(139, 143, ID_HELP_PAGE, 17, 48);
    AddButton(182, 146, ID_CLOSE, 17, 73);
    AddButton(161, 160, ID_HOMEPAGE, 347, 17);
    AddButton(246, 247, ID_MINIMIZE, 419, 5);
    AddButton(244, 245, ID_CLOSE, 430, 5);
    CreateSkinned(&mainWnd, 0, 0, 0, 0, IDB_HISTORY_FACE);
    InstallSkinAccessibility();
    // The face's own title; the buttons' labels, and the small ones named by their use.
    setAccessibleName(QStringLiteral("History"));
    m_buttonWnds = CSkinButtonWnd::AddForButtons(
        *this,
        {QStringLiteral("Delete"), QStringLiteral("Help"), QStringLiteral("Back"),
         QStringLiteral("Home page"), QStringLiteral("Minimize"), QStringLiteral("Close")},
        [this](int nCommand) { OnButton(nCommand); });

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(IDC_HISTORY_LIST));
    m_pList->setGeometry(kListRect);
    m_pList->setFont(QFont(QStringLiteral("Arial"), 8));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pList->setFrameShape(QFrame::Box);
    m_pList->setUniformItemSizes(true);
    m_pList->setStyleSheet(QStringLiteral(
        "QListWidget { color: rgb(0, 255, 0); background-color: black;"
        " border: 1px solid rgb(52, 60, 70); }"
        " QListWidget::item:selected { color: black; background-color: rgb(0, 200, 60); }"));
    m_pList->setAccessibleName(QStringLiteral("History"));
    m_pList->installEventFilter(this);
    // Tab: the left column, the list, then the home page and the small buttons.
    QWidget::setTabOrder(m_buttonWnds[2], m_pList);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
}

void CHistoryWnd::RepaintSkin()
{
    update();
}

void CHistoryWnd::Show()
{
    m_bInFront = true;
    Refresh();
    move(m_mainWnd.pos());
    show();
    m_mainWnd.hide();
    // The keyboard follows: the window in the main window's place takes it, at the list.
    raise();
    activateWindow();
    m_pList->setFocus(Qt::OtherFocusReason);
}

void CHistoryWnd::Refresh()
{
    m_pList->clear();
    CUserHistory* pUser = m_logic.CurrentUserHistory();
    if (pUser == nullptr)
        return;
    for (const auto& pItem : pUser->m_items)
    {
        auto* pLine = new QListWidgetItem(TextFromBytes(pItem->m_strTitle), m_pList);
        // The address serves as a key and gives the line no ownership; the item stays with the
        // user's history.
        pLine->setData(kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(pItem.get())));
    }
}

// The stored address is compared with those of the current items and not dereferenced, so a line
// whose item is gone yields null instead of a dangling pointer.
CHistoryItem* CHistoryWnd::ItemOfLine(const QListWidgetItem* pLine) const
{
    CUserHistory* pUser = m_logic.CurrentUserHistory();
    if (pLine == nullptr || pUser == nullptr)
        return nullptr;
    const auto* pItem =
        reinterpret_cast<const CHistoryItem*>(pLine->data(kItemRole).value<quintptr>());
    for (const auto& p : pUser->m_items)
        if (p.get() == pItem)
            return p.get();
    return nullptr;
}

void CHistoryWnd::OnButton(int nCommand)
{
    switch (nCommand)
    {
    case ID_DELETE:
        OnDelete();
        break;
    case ID_HELP_PAGE:
        m_logic.OpenHelpPage("history.htm");
        break;
    case ID_CLOSE:
        OnBack();
        break;
    case ID_HOMEPAGE:
        m_logic.OpenHomePage();
        break;
    case ID_MINIMIZE:
        // m_bInFront stays set here, so the main frame still reports the history as being in front
        // and BringHistoryToFront can show it again.
        showMinimized();
        hide();
        break;
    default:
        break;
    }
}

void CHistoryWnd::OnDoubleClick()
{
    if (CHistoryItem* pItem = ItemOfLine(m_pList->currentItem()))
        pItem->Open(m_logic.HistoryHost());
}

void CHistoryWnd::OnOpenSelected()
{
    std::vector<QListWidgetItem*> lines;
    for (int i = 0; i < m_pList->count() && static_cast<int>(lines.size()) < kMaxSelection; ++i)
        if (m_pList->item(i)->isSelected())
            lines.push_back(m_pList->item(i));
    if (lines.empty() && m_pList->currentItem() != nullptr)
        lines.push_back(m_pList->currentItem());
    for (QListWidgetItem* pLine : lines)
        if (CHistoryItem* pItem = ItemOfLine(pLine))
            pItem->Open(m_logic.HistoryHost());
}

bool CHistoryWnd::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pList && pEvent->type() == QEvent::KeyPress)
    {
        const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) &&
            !pKey->isAutoRepeat())
        {
            OnOpenSelected();
            return true;
        }
    }
    return CGfxFrameWnd::eventFilter(pWatched, pEvent);
}

void CHistoryWnd::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Escape)
        return OnBack();
    CGfxFrameWnd::keyPressEvent(pEvent);
}

void CHistoryWnd::closeEvent(QCloseEvent* pEvent)
{
    // Closed by the desktop (Alt+F4, the task bar) while in front: back to the main window,
    // as the small close button does, rather than leaving no window at all.
    if (m_bInFront)
    {
        OnBack();
        pEvent->ignore();
        return;
    }
    CGfxFrameWnd::closeEvent(pEvent);
}

void CHistoryWnd::OnDelete()
{
    std::vector<int> rows;
    // Rows are gathered in ascending order, and at most kMaxSelection of them; selected lines
    // beyond that stay in the list.
    for (int i = 0; i < m_pList->count() && static_cast<int>(rows.size()) < kMaxSelection; ++i)
        if (m_pList->item(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    const int nCount = static_cast<int>(rows.size());
    const std::string strQuestion =
        nCount == 1 ? ClientStrings().Get(IDS_DELETE_ONE)
                    : ReplaceCount(ClientStrings().Get(IDS_DELETE_MANY), nCount);
    if (AfxMessageBox(strQuestion, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    CUserHistory* pUser = m_logic.CurrentUserHistory();
    // Going from the last row to the first keeps the remaining row numbers valid: with rows 2 and
    // 5, removing 5 first leaves 2 where it was.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        QListWidgetItem* pLine = m_pList->item(*it);
        if (CHistoryItem* pItem = ItemOfLine(pLine))
        {
            auto& items = pUser->m_items;
            items.erase(std::find_if(items.begin(), items.end(),
                                     [pItem](const auto& p) { return p.get() == pItem; }));
        }
        // Deleting a QListWidgetItem also takes it out of its list. This happens even when no
        // history item matched the line.
        delete pLine;
    }
    m_pList->update();
    update();
}

void CHistoryWnd::OnBack()
{
    if (CUserHistory* pUser = m_logic.CurrentUserHistory())
        pUser->SaveHistory();
    m_mainWnd.move(pos());
    m_mainWnd.show();
    hide();
    m_bInFront = false;
    m_mainWnd.raise();
    m_mainWnd.activateWindow();
}
