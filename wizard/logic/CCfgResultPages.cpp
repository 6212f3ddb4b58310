/*
 * Shows what the scan found and applies the user's choice of recording line. On activation the
 * pages read line names from a newly enumerated CWizMixer; on Next they enumerate again and select
 * the chosen line alone. When enumeration fails or nothing is chosen, the selection is left
 * untouched, and the finish page still follows.
 */
#include "CCfgResultPages.h"

#include "CWizMixer.h"

void CCfgFinish::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

void CCfgResultPage::OnWizardBack()
{
    RemoveOwned(m_pFinish);
}

void CCfgResultPage::GoToFinish()
{
    // A finish page that is still held is reused rather than made again.
    if (!m_pFinish)
        m_pFinish = std::make_unique<CCfgFinish>();
    AppendAndActivate(m_pFinish.get());
}

void CCfgScanFinit1::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // -1 means that SetLine was not called; the text then stays "Line", as it also does when the
    // mixer gives no line.
    if (m_nLine == -1)
        return;
    CWizMixer mixer;
    if (!mixer.Enumerate())
        return;
    if (const CWizMixerLine* pLine = mixer.GetLine(m_nLine))
        m_strLineText = pLine->Name();
}

void CCfgScanFinit1::OnWizardNext()
{
    if (m_nLine != -1)
    {
        CWizMixer mixer;
        if (mixer.Enumerate())
            mixer.SelectOnly(m_nLine);
    }
    GoToFinish();
}

void CScanFailMulti::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_entries.clear();
    CWizMixer mixer;
    if (mixer.Enumerate())
        for (int nLine : m_foundLines)
            if (const CWizMixerLine* pLine = mixer.GetLine(nLine))
                m_entries.push_back(pLine->Name());
    m_nSelected = m_entries.empty() ? -1 : 0;
}

void CScanFailMulti::OnWizardNext()
{
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_entries.size()))
    {
        const std::string strName = m_entries[static_cast<std::size_t>(m_nSelected)];
        CWizMixer mixer;
        if (mixer.Enumerate())
            for (int i = 0; i < mixer.GetLineCount(); ++i)
                if (const CWizMixerLine* pLine = mixer.GetLine(i);
                    pLine && pLine->Name() == strName)
                {
                    mixer.SelectOnly(i);
                    break;
                }
    }
    GoToFinish();
}

void CScanFailCauseDlg::OnSetActive()
{
    SetButtons(PSWIZB_BACK);
    m_entries.clear();
    CWizMixer mixer;
    if (mixer.Enumerate())
        for (int i = 0; i < mixer.GetLineCount(); ++i)
            if (const CWizMixerLine* pLine = mixer.GetLine(i))
                m_entries.push_back(pLine->Name());
    m_nSelected = m_entries.empty() ? -1 : 0;
    m_strItem2 = m_nCable ? kCableItem : kMicrophoneItem;
    // Goes with the Back-only buttons set above: Next becomes available through SetManual(true),
    // and each activation starts unticked.
    m_bManual = false;
}

void CScanFailCauseDlg::SetManual(bool bManual)
{
    m_bManual = bManual;
    SetButtons(bManual ? (PSWIZB_BACK | PSWIZB_NEXT) : PSWIZB_BACK);
}

void CScanFailCauseDlg::OnWizardNext()
{
    // With no line to choose (the mixer could not be read), the selection stays as it is rather
    // than being cleared, which would leave the engine with no recording line at all.
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_entries.size()))
    {
        CWizMixer mixer;
        if (mixer.Enumerate())
            mixer.SelectOnly(m_nSelected);
    }
    GoToFinish();
}
