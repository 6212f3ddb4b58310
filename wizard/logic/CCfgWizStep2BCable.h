#pragma once

#include "CCfgPreScan.h"

#include <string>
#include <vector>

// The cable advice: which cables join the ticked sockets to the sound card, with a picture of
// the one chosen in the list.
class CCfgWizStep2BCable : public CWizPage
{
public:
    enum ESourceKind
    {
        kTelevision = 0,
        kVideoRecorder = 1,
        kRadio = 2,
    };
    enum ECableKind
    {
        kJackToJack = 0,
        kPhonoToJack = 1,
        kScartToJack = 2,
    };

    explicit CCfgWizStep2BCable(int nSourceKind);

    int SourceKind() const { return m_nSourceKind; }
    void SetSockets(int nHeadphone, int nPhono, int nScart);
    int Headphone() const { return m_nHeadphone; }
    int Phono() const { return m_nPhono; }
    int Scart() const { return m_nScart; }

    static const char* CableText(int nCableKind);
    static int CableBitmap(int nCableKind);

    // Heading 1138, list 1126 (cable kinds) and its selection, texts 1136 and 1137, the bitmap
    // of the picture shown (0 for none).
    const std::string& Heading() const { return m_strHeading; }
    const std::vector<int>& Entries() const { return m_entries; }
    int Selected() const { return m_nSelected; }
    void SelectEntry(int i);
    const std::string& Description1() const { return m_strDesc1; }
    const std::string& Description2() const { return m_strDesc2; }
    int Picture() const { return m_nPicture; }

    void OnSetActive() override;
    void OnWizardNext() override;
    void OnWizardBack() override;

    CCfgPreScan* PreScan() const;

private:
    int m_nSourceKind;
    int m_nHeadphone = 0;
    int m_nPhono = 0;
    int m_nScart = 0;
    std::string m_strHeading;
    std::vector<int> m_entries;
    int m_nSelected = -1;
    std::string m_strDesc1;
    std::string m_strDesc2;
    int m_nPicture = 0;
    std::unique_ptr<CCfgPreScanTVCable> m_pTV;
    std::unique_ptr<CCfgPreScanVCRCable> m_pVCR;
    std::unique_ptr<CCfgPreScanRADIOCable> m_pRadio;
};
