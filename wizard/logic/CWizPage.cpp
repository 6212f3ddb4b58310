/*
 * Passes a page's requests on to the sheet it belongs to, and does nothing while it has none.
 */
#include "CWizPage.h"

CWizPage::CWizPage(int nDialogId, const char* pszClassName)
    : m_nDialogId(nDialogId), m_pszClassName(pszClassName)
{
}

CWizPage::~CWizPage()
{
    if (m_pSheet)
        m_pSheet->RemovePage(this);
}

void CWizPage::SetButtons(std::uint32_t dwButtons)
{
    if (m_pSheet)
        m_pSheet->SetWizardButtons(dwButtons);
}

void CWizPage::AppendAndActivate(CWizPage* pPage)
{
    if (!m_pSheet || !pPage)
        return;
    // AddPage ignores a page already in the sheet, so such a page is simply activated again.
    m_pSheet->AddPage(pPage);
    m_pSheet->SetActivePage(pPage);
}
