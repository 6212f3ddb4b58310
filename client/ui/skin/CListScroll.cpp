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
