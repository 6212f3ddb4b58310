#pragma once

#include "CCfgWizStep2BCable.h"

// Check boxes of the cable step-2 pages.
enum : int
{
    IDC_SCART = 1128,
    IDC_PHONO = 1129,
    IDC_HEADPHONE = 1130,
};

// A step-2 page for a cable connection: the user ticks the source's sockets; Next goes to the
// cable advice with them.
class CCfgWizStep2Cable : public CWizPage
{
public:
    CCfgWizStep2Cable(int nDialogId, const char* pszClassName, int nSourceKind, bool bHasScart);

    bool HasScart() const { return m_bHasScart; }
    int Check(int nControlId) const;
    // A click on a box: stores it and sets the buttons again.
    void SetCheck(int nControlId, bool bTicked);

    void OnSetActive() override;
    void OnWizardNext() override;
    void OnWizardBack() override;

    CCfgWizStep2BCable* Cable() const { return m_pCable.get(); }

private:
    void UpdateButtons();

    int m_nSourceKind;
    bool m_bHasScart;
    int m_nHeadphone = 0;
    int m_nPhono = 0;
    int m_nScart = 0;
    std::unique_ptr<CCfgWizStep2BCable> m_pCable;
};

class CCfgWizStep2TV : public CCfgWizStep2Cable
{
public:
    CCfgWizStep2TV()
        : CCfgWizStep2Cable(IDD_STEP2_TV, "CCfgWizStep2TV", CCfgWizStep2BCable::kTelevision, true)
    {
    }
};

class CCfgWizStep2VCR : public CCfgWizStep2Cable
{
public:
    CCfgWizStep2VCR()
        : CCfgWizStep2Cable(IDD_STEP2_VCR, "CCfgWizStep2VCR", CCfgWizStep2BCable::kVideoRecorder,
                            true)
    {
    }
};

class CCfgWizStep2RADIO : public CCfgWizStep2Cable
{
public:
    CCfgWizStep2RADIO()
        : CCfgWizStep2Cable(IDD_STEP2_RADIO, "CCfgWizStep2RADIO", CCfgWizStep2BCable::kRadio, false)
    {
    }
};

// A step-2 page for a microphone: advice only; Next goes to its pre-scan page.
class CCfgWizStep2TVMic : public CWizPage
{
public:
    CCfgWizStep2TVMic() : CWizPage(IDD_STEP2_TVMIC, "CCfgWizStep2TVMic") {}
    void OnSetActive() override;
    void OnWizardNext() override;
    void OnWizardBack() override;
    CCfgPreScanTVVCRMic* PreScan() const { return m_pPreScan.get(); }

private:
    std::unique_ptr<CCfgPreScanTVVCRMic> m_pPreScan;
};

class CCfgWizStep2RADIOMic : public CWizPage
{
public:
    CCfgWizStep2RADIOMic() : CWizPage(IDD_STEP2_RADIOMIC, "CCfgWizStep2RADIOMic") {}
    void OnSetActive() override;
    void OnWizardNext() override;
    void OnWizardBack() override;
    CCfgPreScanRADIOMic* PreScan() const { return m_pPreScan.get(); }

private:
    std::unique_ptr<CCfgPreScanRADIOMic> m_pPreScan;
};

// A video recorder with a microphone: a dead end that sends the user back.
class CCfgWizStep2VCRMic : public CWizPage
{
public:
    CCfgWizStep2VCRMic() : CWizPage(IDD_STEP2_VCRMIC, "CCfgWizStep2VCRMic") {}
    void OnSetActive() override;
};
