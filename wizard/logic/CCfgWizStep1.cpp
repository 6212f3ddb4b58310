/*
 * Starts the wizard by turning the chosen source and connection into the matching step-2 page.
 * Next removes the step-2 page of an earlier pass, creates the new one, adds it to the sheet and
 * activates it. The six pointers own these pages, and Step2() returns the first that is set.
 */
#include "CCfgWizStep1.h"

void CCfgWizStep1::OnSetActive()
{
    SetButtons(PSWIZB_NEXT);
}

CWizPage* CCfgWizStep1::Step2() const
{
    for (CWizPage* pPage :
         {static_cast<CWizPage*>(m_pTVCable.get()), static_cast<CWizPage*>(m_pTVMic.get()),
          static_cast<CWizPage*>(m_pVCRCable.get()), static_cast<CWizPage*>(m_pVCRMic.get()),
          static_cast<CWizPage*>(m_pRadioCable.get()), static_cast<CWizPage*>(m_pRadioMic.get())})
        if (pPage)
            return pPage;
    return nullptr;
}

void CCfgWizStep1::OnWizardNext()
{
    if (m_pTVCable)
        RemoveOwned(m_pTVCable);
    else if (m_pTVMic)
        RemoveOwned(m_pTVMic);
    else if (m_pVCRCable)
        RemoveOwned(m_pVCRCable);
    else if (m_pVCRMic)
        RemoveOwned(m_pVCRMic);
    else if (m_pRadioCable)
        RemoveOwned(m_pRadioCable);
    else if (m_pRadioMic)
        RemoveOwned(m_pRadioMic);

    const bool bCable = m_nConnection == IDC_CABLE;
    CWizPage* pPage = nullptr;
    // Any source other than IDC_VCR and IDC_RADIO counts as television, and any connection other
    // than IDC_CABLE as microphone.
    if (m_nSource == IDC_VCR)
    {
        if (bCable)
            pPage = (m_pVCRCable = std::make_unique<CCfgWizStep2VCR>()).get();
        else
            pPage = (m_pVCRMic = std::make_unique<CCfgWizStep2VCRMic>()).get();
    }
    else if (m_nSource == IDC_RADIO)
    {
        if (bCable)
            pPage = (m_pRadioCable = std::make_unique<CCfgWizStep2RADIO>()).get();
        else
            pPage = (m_pRadioMic = std::make_unique<CCfgWizStep2RADIOMic>()).get();
    }
    else if (bCable)
        pPage = (m_pTVCable = std::make_unique<CCfgWizStep2TV>()).get();
    else
        pPage = (m_pTVMic = std::make_unique<CCfgWizStep2TVMic>()).get();
    if (!Sheet())
        return;
    Sheet()->AddPage(pPage);
    // The first page has index 0, so the page just added behind it is 1.
    Sheet()->SetActivePage(1);
}
