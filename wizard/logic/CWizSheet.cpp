/*
 * Keeps the page list, the active page and the button state of the wizard, and passes changes on
 * to the window if one is set. A button press checks the end flag, calls the active page, and that
 * page may add, remove or activate pages in turn. Finish and Cancel both go through End, after
 * which presses have no effect.
 */
#include "CWizSheet.h"

#include "CWizPage.h"

#include <algorithm>

CWizSheet::CWizSheet(IScanRunner& scan) : m_scan(scan) {}

CWizSheet::~CWizSheet()
{
    // Pages may outlive the sheet; without this their destructors would call RemovePage on a
    // destroyed object.
    for (CWizPage* pPage : m_pages)
        pPage->m_pSheet = nullptr;
}

void CWizSheet::AddPage(CWizPage* pPage)
{
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
}

void CWizSheet::RemovePage(CWizPage* pPage)
{
    const int i = GetPageIndex(pPage);
    if (i < 0)
        return;
    // The window is told while the page is still in the list, so it can still look up its index.
    if (m_pWindow)
        m_pWindow->PageRemoved(pPage);
    m_pages.erase(m_pages.begin() + i);
    pPage->m_pSheet = nullptr;
    // Keeps the index on the same page: with page 2 active, removing page 0 gives 1. If the active
    // page itself goes, its successor takes over, or the new last page; an emptied list gives -1.
    // OnSetActive is not called here.
    if (m_nActive > i)
        --m_nActive;
    else if (m_nActive == i)
        m_nActive = std::min(i, GetPageCount() - 1);
}

CWizPage* CWizSheet::GetPage(int i) const
{
    return i >= 0 && i < GetPageCount() ? m_pages[static_cast<std::size_t>(i)] : nullptr;
}

int CWizSheet::GetPageIndex(const CWizPage* pPage) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

void CWizSheet::SetActivePage(int i)
{
    CWizPage* pPage = GetPage(i);
    if (!pPage)
        return;
    // Set before OnSetActive, so the page already finds itself active when it asks the sheet.
    m_nActive = i;
    pPage->OnSetActive();
    if (m_pWindow)
        m_pWindow->ActivePageChanged(pPage);
}

void CWizSheet::SetActivePage(CWizPage* pPage)
{
    // A page that is not in the sheet has index -1, which leaves the active page as it is.
    SetActivePage(GetPageIndex(pPage));
}

void CWizSheet::SetWizardButtons(std::uint32_t dwButtons)
{
    m_dwButtons = dwButtons;
    if (m_pWindow)
        m_pWindow->ButtonsChanged(dwButtons);
}

void CWizSheet::Start()
{
    SetActivePage(0);
}

bool CWizSheet::PressNext()
{
    CWizPage* pPage = GetActivePage();
    if (m_bEnded || !pPage || !(m_dwButtons & PSWIZB_NEXT))
        return false;
    pPage->OnWizardNext();
    return true;
}

bool CWizSheet::PressBack()
{
    CWizPage* pPage = GetActivePage();
    if (m_bEnded || !pPage || !(m_dwButtons & PSWIZB_BACK))
        return false;
    pPage->OnWizardBack();
    // Looked up after OnWizardBack, which may change the list. A page that is first or no longer
    // listed causes no move, yet the press still counts as handled.
    const int i = GetPageIndex(pPage);
    if (i > 0)
        SetActivePage(i - 1);
    return true;
}

bool CWizSheet::PressFinish()
{
    if (m_bEnded || !(m_dwButtons & PSWIZB_FINISH))
        return false;
    End(ID_WIZFINISH);
    return true;
}

void CWizSheet::PressCancel()
{
    // Cancel has no bit in m_dwButtons, so only an earlier end blocks it; that keeps the first
    // result.
    if (!m_bEnded)
        End(ID_WIZCANCEL);
}

void CWizSheet::End(int nResult)
{
    m_bEnded = true;
    m_nResult = nResult;
    if (m_pWindow)
        m_pWindow->Ended(nResult);
}

void CWizSheet::ShowWindow(bool bShow)
{
    m_bVisible = bShow;
    if (m_pWindow)
        m_pWindow->ShowSheet(bShow);
}
