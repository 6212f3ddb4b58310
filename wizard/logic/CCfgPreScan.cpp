/*
 * Runs the line scan between two wizard pages and turns the number of lines found into one of
 * three result pages. Next drops the previous result, hides the sheet, scans, activates the new
 * page and shows the sheet again. Back drops the result as well.
 */
#include "CCfgPreScan.h"

CCfgPreScan::CCfgPreScan(int nDialogId, const char* pszClassName, bool bCable)
    : CWizPage(nDialogId, pszClassName), m_bCable(bCable)
{
}

void CCfgPreScan::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

void CCfgPreScan::RemoveResult()
{
    RemoveOwned(m_pSingle);
    RemoveOwned(m_pMulti);
    RemoveOwned(m_pNoLine);
}

void CCfgPreScan::OnWizardNext()
{
    CWizSheet* pSheet = Sheet();
    if (!pSheet)
        return;
    RemoveResult();
    pSheet->ShowWindow(false);
    const std::vector<int> found = pSheet->RunLineScan();
    CWizPage* pResult = nullptr;
    if (found.empty())
    {
        m_pNoLine = std::make_unique<CScanFailCauseDlg>();
        // The page defaults to the cable advice, so only a microphone scan has to change the flag.
        if (!m_bCable)
            m_pNoLine->SetCable(0);
        pResult = m_pNoLine.get();
    }
    else if (found.size() == 1)
    {
        m_pSingle = std::make_unique<CCfgScanFinit1>();
        m_pSingle->SetLine(found.front());
        pResult = m_pSingle.get();
    }
    else
    {
        m_pMulti = std::make_unique<CScanFailMulti>();
        m_pMulti->SetFoundLines(found);
        pResult = m_pMulti.get();
    }
    AppendAndActivate(pResult);
    pSheet->ShowWindow(true);
}

void CCfgPreScan::OnWizardBack()
{
    RemoveResult();
}
