/*
 * Handles the second wizard page for cable and microphone connections. The cable pages keep Next
 * available while at least one socket is ticked, and hand the ticks to a cable advice page; two of
 * the microphone pages go straight to a pre-scan page. Each page owns its successor, creates it on
 * the first Next and removes it on its own Back.
 */
#include "CCfgWizStep2.h"

CCfgWizStep2Cable::CCfgWizStep2Cable(int nDialogId, const char* pszClassName, int nSourceKind,
                                     bool bHasScart)
    : CWizPage(nDialogId, pszClassName), m_nSourceKind(nSourceKind), m_bHasScart(bHasScart)
{
}

int CCfgWizStep2Cable::Check(int nControlId) const
{
    switch (nControlId)
    {
    case IDC_HEADPHONE:
        return m_nHeadphone;
    case IDC_PHONO:
        return m_nPhono;
    case IDC_SCART:
        return m_bHasScart ? m_nScart : 0;
    default:
        return 0;
    }
}

void CCfgWizStep2Cable::SetCheck(int nControlId, bool bTicked)
{
    switch (nControlId)
    {
    case IDC_HEADPHONE:
        m_nHeadphone = bTicked;
        break;
    case IDC_PHONO:
        m_nPhono = bTicked;
        break;
    case IDC_SCART:
        // A tick for SCART on a page without that box is dropped, so it can never enable Next.
        if (m_bHasScart)
            m_nScart = bTicked;
        break;
    default:
        break;
    }
    UpdateButtons();
}

void CCfgWizStep2Cable::UpdateButtons()
{
    const bool bAny = m_nHeadphone || m_nPhono || (m_bHasScart && m_nScart);
    SetButtons(bAny ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_BACK);
}

void CCfgWizStep2Cable::OnSetActive()
{
    UpdateButtons();
}

void CCfgWizStep2Cable::OnWizardNext()
{
    const bool bCreate = !m_pCable;
    if (bCreate)
        m_pCable = std::make_unique<CCfgWizStep2BCable>(m_nSourceKind);
    // Passed on every Next, since a reused page still holds the earlier ticks. This has to come
    // before activation, because the advice page builds its list from these values in OnSetActive.
    m_pCable->SetSockets(m_nHeadphone, m_nPhono, m_bHasScart ? m_nScart : 0);
    AppendAndActivate(m_pCable.get());
}

void CCfgWizStep2Cable::OnWizardBack()
{
    // The first page and this one make two; a higher count means that a successor is in the sheet.
    if (Sheet() && Sheet()->GetPageCount() > 2)
        RemoveOwned(m_pCable);
}

void CCfgWizStep2TVMic::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CCfgWizStep2TVMic::OnWizardNext()
{
    // Going back from the pre-scan page does not delete it, so a second Next finds it here.
    if (!m_pPreScan)
        m_pPreScan = std::make_unique<CCfgPreScanTVVCRMic>();
    AppendAndActivate(m_pPreScan.get());
}

void CCfgWizStep2TVMic::OnWizardBack()
{
    if (Sheet() && Sheet()->GetPageCount() > 2)
        RemoveOwned(m_pPreScan);
}

void CCfgWizStep2RADIOMic::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CCfgWizStep2RADIOMic::OnWizardNext()
{
    if (!m_pPreScan)
        m_pPreScan = std::make_unique<CCfgPreScanRADIOMic>();
    AppendAndActivate(m_pPreScan.get());
}

void CCfgWizStep2RADIOMic::OnWizardBack()
{
    if (Sheet() && Sheet()->GetPageCount() > 2)
        RemoveOwned(m_pPreScan);
}

void CCfgWizStep2VCRMic::OnSetActive()
{
    SetButtons(PSWIZB_BACK);
}
