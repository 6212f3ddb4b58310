#pragma once

#include "CWizPage.h"

#include <string>
#include <vector>

// The last page: Back and Finish.
class CCfgFinish : public CWizPage
{
public:
    CCfgFinish() : CWizPage(IDD_FINISH, "CCfgFinish") {}
    void OnSetActive() override;
};

// A result page that ends, on Next, by going to its own finish page (created on first use).
class CCfgResultPage : public CWizPage
{
public:
    using CWizPage::CWizPage;
    void OnWizardBack() override;
    CCfgFinish* Finish() const { return m_pFinish.get(); }

protected:
    void GoToFinish();

private:
    std::unique_ptr<CCfgFinish> m_pFinish;
};

// Sound on exactly one line: shows its name; Next makes it the only recording line.
class CCfgScanFinit1 : public CCfgResultPage
{
public:
    CCfgScanFinit1() : CCfgResultPage(IDD_SCANFINIT1, "CCfgScanFinit1") {}
    void SetLine(int nLine) { m_nLine = nLine; }
    int Line() const { return m_nLine; }
    // Text 1142.
    const std::string& LineText() const { return m_strLineText; }

    void OnSetActive() override;
    void OnWizardNext() override;

private:
    int m_nLine = -1;
    std::string m_strLineText = "Line";
};

// Sound on several lines: the user picks one of them by name.
class CScanFailMulti : public CCfgResultPage
{
public:
    CScanFailMulti() : CCfgResultPage(IDD_SCANFAILMULTI, "CScanFailMulti") {}
    void SetFoundLines(std::vector<int> lines) { m_foundLines = std::move(lines); }
    const std::vector<int>& FoundLines() const { return m_foundLines; }
    // List 1142 and its selection.
    const std::vector<std::string>& Entries() const { return m_entries; }
    int Selected() const { return m_nSelected; }
    void SetSelected(int i) { m_nSelected = i; }

    void OnSetActive() override;
    void OnWizardNext() override;

private:
    std::vector<int> m_foundLines;
    std::vector<std::string> m_entries;
    int m_nSelected = -1;
};

// Sound on no line: a checklist, and the line chosen by hand.
class CScanFailCauseDlg : public CCfgResultPage
{
public:
    static constexpr char kCableItem[] = "2.\rMake sure the cable is not damaged, and the plugs "
                                         "are properly inserted into the sockets at both ends.";
    static constexpr char kMicrophoneItem[] =
        "2.\rMake sure the microphone is turned on, and not too far away from the speakers.";

    CScanFailCauseDlg() : CCfgResultPage(IDD_SCANFAILCAUSE, "CScanFailCauseDlg") {}
    void SetCable(int nCable) { m_nCable = nCable; }
    int Cable() const { return m_nCable; }
    // Text 1139, check box 1141, list 1030 (enabled while the box is ticked).
    const std::string& Item2Text() const { return m_strItem2; }
    bool Manual() const { return m_bManual; }
    void SetManual(bool bManual);
    const std::vector<std::string>& Entries() const { return m_entries; }
    int Selected() const { return m_nSelected; }
    void SetSelected(int i) { m_nSelected = i; }

    void OnSetActive() override;
    void OnWizardNext() override;

private:
    int m_nCable = 1;
    std::string m_strItem2;
    bool m_bManual = false;
    std::vector<std::string> m_entries;
    int m_nSelected = -1;
};
