#pragma once

#include "CCfgResultPages.h"

// A page that prepares the scan; Next hides the sheet, runs the scan and shows the result page
// that fits what it found (a new one for every scan).
class CCfgPreScan : public CWizPage
{
public:
    CCfgPreScan(int nDialogId, const char* pszClassName, bool bCable);
    void OnSetActive() override;
    void OnWizardNext() override;
    void OnWizardBack() override;

    CCfgScanFinit1* Single() const { return m_pSingle.get(); }
    CScanFailMulti* Multi() const { return m_pMulti.get(); }
    CScanFailCauseDlg* NoLine() const { return m_pNoLine.get(); }

private:
    void RemoveResult();

    bool m_bCable;
    std::unique_ptr<CCfgScanFinit1> m_pSingle;
    std::unique_ptr<CScanFailMulti> m_pMulti;
    std::unique_ptr<CScanFailCauseDlg> m_pNoLine;
};

class CCfgPreScanTVCable : public CCfgPreScan
{
public:
    CCfgPreScanTVCable() : CCfgPreScan(IDD_PRESCAN_TVCABLE, "CCfgPreScanTVCable", true) {}
};

class CCfgPreScanVCRCable : public CCfgPreScan
{
public:
    CCfgPreScanVCRCable() : CCfgPreScan(IDD_PRESCAN_VCRCABLE, "CCfgPreScanVCRCable", true) {}
};

class CCfgPreScanRADIOCable : public CCfgPreScan
{
public:
    CCfgPreScanRADIOCable() : CCfgPreScan(IDD_PRESCAN_RADIOCABLE, "CCfgPreScanRADIOCable", true) {}
};

class CCfgPreScanTVVCRMic : public CCfgPreScan
{
public:
    CCfgPreScanTVVCRMic() : CCfgPreScan(IDD_PRESCAN_TVVCRMIC, "CCfgPreScanTVVCRMic", false) {}
};

class CCfgPreScanRADIOMic : public CCfgPreScan
{
public:
    CCfgPreScanRADIOMic() : CCfgPreScan(IDD_PRESCAN_RADIOMIC, "CCfgPreScanRADIOMic", false) {}
};
