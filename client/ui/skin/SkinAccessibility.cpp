/*
 * Gives Qt's accessibility layer a view of the skin's own-drawn widgets. The factory picks an
 * interface by class name; the recent list gets one whose children stand for its lines and are
 * made on first request, then kept by id until the list changes. These item objects hold just the
 * list and an index, and read titles, places and caret live from the widget.
 * RecentListAccessibleChanged drops them, RecentListAccessibleCaret announces the caret, and
 * CSkinStatusText carries the status line as its accessible name.
 */
#include "SkinAccessibility.h"

#include "CRecentListWnd.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace
{

// An item of the recent list: a line of the owner-drawn list, without a widget of its own.
class CRecentItemAccessible : public QAccessibleInterface
{
public:
    CRecentItemAccessible(CRecentListWnd* pList, int nIndex) : m_pList(pList), m_nIndex(nIndex) {}

    // The list may shrink or be destroyed under an item: the count catches the first case, and the
    // QPointer, which turns null, the second.
    bool isValid() const override { return m_pList && m_nIndex < m_pList->ItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_pList ? m_pList->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_pList ? QAccessible::queryAccessibleInterface(m_pList.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_pList ? m_pList->ItemTitle(m_nIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        if (!m_pList || !isValid())
        {
            state.invalid = true;
            return state;
        }
        const bool bCaret = m_pList->CurrentIndex() == m_nIndex;
        state.focused = bCaret && m_pList->hasFocus();
        state.selected = bCaret;
        state.invisible = m_pList->LineRect(m_nIndex).isEmpty();
        state.offscreen = state.invisible;
        return state;
    }
    QRect rect() const override
    {
        if (!m_pList)
            return QRect();
        const QRect line = m_pList->LineRect(m_nIndex);
        // Screen coordinates, as Qt expects; an item scrolled out of view gets an empty rectangle,
        // so childAt cannot hit it.
        return line.isEmpty() ? QRect() : QRect(m_pList->mapToGlobal(line.topLeft()), line.size());
    }

private:
    QPointer<CRecentListWnd> m_pList;
    int m_nIndex;
};

// The recent list: a list whose children are its items, made as they are asked for.
class CRecentListAccessible : public QAccessibleWidget
{
public:
    explicit CRecentListAccessible(CRecentListWnd* pList)
        : QAccessibleWidget(pList, QAccessible::List)
    {
    }
    ~CRecentListAccessible() override { Reset(); }

    CRecentListWnd* List() const { return static_cast<CRecentListWnd*>(widget()); }

    int childCount() const override { return List()->ItemCount(); }
    QAccessibleInterface* child(int i) const override
    {
        if (i < 0 || i >= childCount())
            return nullptr;
        // Ids are filled in sparsely: asking for child 4 first grows the vector to five entries,
        // of which four stay 0, meaning not made yet.
        if (static_cast<std::size_t>(i) >= m_children.size())
            m_children.resize(static_cast<std::size_t>(i) + 1, 0);
        QAccessible::Id& id = m_children[static_cast<std::size_t>(i)];
        // Registering hands the object to Qt, which owns it until Reset deletes it by its id.
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new CRecentItemAccessible(List(), i));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        // Looks only among the items already made, as a caller cannot hold one that was not.
        for (std::size_t i = 0; i < m_children.size(); ++i)
            if (m_children[i] != 0 && QAccessible::accessibleInterface(m_children[i]) == pChild)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* pChild = child(i); pChild->rect().contains(x, y))
                return pChild;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no caret the index is -1, which child() answers with null.
        return List()->hasFocus() ? child(List()->CurrentIndex()) : nullptr;
    }

    // The items moved: the next question makes them anew.
    void Reset()
    {
        for (QAccessible::Id id : m_children)
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

private:
    mutable std::vector<QAccessible::Id> m_children;
};

// Qt asks with the object's own class name first and then with its base classes' names, so a
// window derived from CGfxFrameWnd can be found under that name. Null means not handled here, and
// Qt looks on.
QAccessibleInterface* SkinAccessibleFactory(const QString& strClass, QObject* pObject)
{
    auto* pWidget = qobject_cast<QWidget*>(pObject);
    if (pWidget == nullptr)
        return nullptr;
    // The frames are windows; their accessible name is the title or, for a frame without
    // one, the accessible name it was given.
    if (strClass == QLatin1String("CGfxFrameWnd"))
        return new QAccessibleWidget(pWidget, QAccessible::Window);
    if (strClass == QLatin1String("CSkinStatusText"))
        return new QAccessibleWidget(pWidget, QAccessible::StatusBar);
    if (strClass == QLatin1String("CDatafileNotice"))
        return new QAccessibleWidget(pWidget, QAccessible::ToolTip);
    if (strClass == QLatin1String("CRecentListWnd"))
        return new CRecentListAccessible(static_cast<CRecentListWnd*>(pWidget));
    return nullptr;
}

} // namespace

void InstallSkinAccessibility()
{
    // A static's initialiser runs once, so the factory is installed a single time however many
    // windows call this.
    static const bool bInstalled = []
    {
        QAccessible::installFactory(SkinAccessibleFactory);
        return true;
    }();
    (void)bInstalled;
}

void RecentListAccessibleChanged(CRecentListWnd* pList)
{
    if (!QAccessible::isActive())
        return;
    // The cast gives null when there is no interface or it is not of this class.
    if (auto* pIface =
            dynamic_cast<CRecentListAccessible*>(QAccessible::queryAccessibleInterface(pList)))
    {
        // The old items go before the event, so a reader that asks in answer to it gets new ones.
        pIface->Reset();
        QAccessibleEvent event(pIface, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void RecentListAccessibleCaret(CRecentListWnd* pList, int i)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* pIface = QAccessible::queryAccessibleInterface(pList);
    if (QAccessibleInterface* pItem = pIface != nullptr ? pIface->child(i) : nullptr)
    {
        // The event names the item's interface, because an item has no QObject to name.
        QAccessibleEvent event(pItem, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

CSkinStatusText::CSkinStatusText(QWidget* pParent, const QRect& rect) : QWidget(pParent)
{
    setGeometry(rect);
    // Clicks on the status area pass through to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CSkinStatusText::SetText(const QString& strText)
{
    // Qt announces the new name to the screen reader.
    if (strText != accessibleName())
        setAccessibleName(strText);
}
