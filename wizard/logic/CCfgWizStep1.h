#pragma once

#include "CCfgWizStep2.h"

// Radio buttons of the first page.
enum : int
{
    IDC_TELEVISION = 1032,
    IDC_VCR = 1033,
    IDC_RADIO = 1122,
    IDC_CABLE = 1123,
    IDC_MICROPHONE = 1124,
};

// The first page: the source and the kind of connection. Next always makes a fresh step-2 page.
class CCfgWizStep1 : public CWizPage
{
public:
    CCfgWizStep1() : CWizPage(IDD_STEP1, "CCfgWizStep1") {}

    // The checked buttons of the two groups.
    int Source() const { return m_nSource; }
    int Connection() const { return m_nConnection; }
    void SetSource(int nControlId) { m_nSource = nControlId; }
    void SetConnection(int nControlId) { m_nConnection = nControlId; }

    void OnSetActive() override;
    void OnWizardNext() override;

    // The step-2 page that exists, or null.
    CWizPage* Step2() const;

private:
    int m_nSource = IDC_TELEVISION;
    int m_nConnection = IDC_CABLE;
    std::unique_ptr<CCfgWizStep2TV> m_pTVCable;
    std::unique_ptr<CCfgWizStep2TVMic> m_pTVMic;
    std::unique_ptr<CCfgWizStep2VCR> m_pVCRCable;
    std::unique_ptr<CCfgWizStep2VCRMic> m_pVCRMic;
    std::unique_ptr<CCfgWizStep2RADIO> m_pRadioCable;
    std::unique_ptr<CCfgWizStep2RADIOMic> m_pRadioMic;
};
