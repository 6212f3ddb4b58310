#include "CListScroll.h"

bool CListScroll::Scroll(int nCode, int nThumb, int nCount)
{
    int nTop = m_nTopIndex;
    switch (nCode)
    {
    case SB_LINEUP:
        nTop = nTop - 1 < 0 ? 0 : nTop - 1;
        break;
    case SB_LINEDOWN:
        // A page down may have gone past count - visible lines; the last item stays in view.
        if (nTop != nCount - m_nVisibleLines && nTop + 1 < nCount)
            ++nTop;
        break;
    case SB_PAGEUP:
        nTop = nTop - m_nVisibleLines < 0 ? 0 : nTop - m_nVisibleLines;
        break;
    case SB_PAGEDOWN:
        // At most up to the last item: a top index of count would show an empty list.
        if (nTop + m_nVisibleLines < nCount)
            nTop += m_nVisibleLines;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nTop = nThumb;
        break;
    default:
        break;
    }
    if (nTop == m_nTopIndex)
        return false;
    m_nTopIndex = nTop;
    return true;
}

int CListScroll::MoveCaret(int nCurrent, ECaretMove eMove, int nCount) const
{
    if (nCount <= 0)
        return -1;
    if (nCurrent < 0 || nCurrent >= nCount)
        return m_nTopIndex < nCount ? m_nTopIndex : 0;
    const int nPage = m_nVisibleLines > 0 ? m_nVisibleLines : 1;
    int nNext = nCurrent;
    switch (eMove)
    {
    case ECaretMove::Up:
        nNext = nCurrent - 1;
        break;
    case ECaretMove::Down:
        nNext = nCurrent + 1;
        break;
    case ECaretMove::PageUp:
        nNext = nCurrent - nPage;
        break;
    case ECaretMove::PageDown:
        nNext = nCurrent + nPage;
        break;
    case ECaretMove::Home:
        nNext = 0;
        break;
    case ECaretMove::End:
        nNext = nCount - 1;
        break;
    }
    return nNext < 0 ? 0 : (nNext >= nCount ? nCount - 1 : nNext);
}

bool CListScroll::ScrollIntoView(int nIndex, int nCount)
{
    if (nIndex < 0 || nIndex >= nCount || m_nVisibleLines <= 0)
        return false;
    int nTop = m_nTopIndex;
    if (nIndex < nTop)
        nTop = nIndex;
    else if (nIndex >= nTop + m_nVisibleLines)
        nTop = nIndex - m_nVisibleLines + 1;
    if (nTop == m_nTopIndex)
        return false;
    m_nTopIndex = nTop;
    return true;
}
