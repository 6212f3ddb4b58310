#pragma once

#include "CWizSheet.h"

#include <memory>

// The dialogs of the wizard's pages and the bitmaps they show.
enum EWizDialog : int
{
    IDD_STEP1 = 141,
    IDD_STEP2_VCR = 143,
    IDD_STEP2_TVMIC = 145,
    IDD_STEP2_RADIO = 146,
    IDD_STEP2_BCABLE = 147,
    IDD_STEP2_TV = 149,
    IDD_STEP2_VCRMIC = 150,
    IDD_STEP2_RADIOMIC = 151,
    IDD_PRESCAN_TVVCRMIC = 152,
    IDD_LINESCAN = 154,
    IDD_SCANFAILMULTI = 156,
    IDD_SCANFAILCAUSE = 157,
    IDD_PRESCAN_TVCABLE = 159,
    IDD_PRESCAN_RADIOMIC = 160,
    IDD_PRESCAN_VCRCABLE = 161,
    IDD_PRESCAN_RADIOCABLE = 162,
    IDD_FINISH = 163,
    IDD_SCANFINIT1 = 164,
};

// One page of the wizard, without its window: what it does when it becomes active and on Next
// and Back. A page owns the pages it creates; deleting it deletes them (and takes any of them
// that is still in a sheet out of it).
class CWizPage
{
public:
    CWizPage(int nDialogId, const char* pszClassName);
    virtual ~CWizPage();
    CWizPage(const CWizPage&) = delete;
    CWizPage& operator=(const CWizPage&) = delete;

    int DialogId() const { return m_nDialogId; }
    const char* ClassName() const { return m_pszClassName; }
    CWizSheet* Sheet() const { return m_pSheet; }

    virtual void OnSetActive() {}
    virtual void OnWizardNext() {}
    virtual void OnWizardBack() {}

protected:
    void SetButtons(std::uint32_t dwButtons);
    // Removes the owned page from the sheet and deletes it.
    template <class T> void RemoveOwned(std::unique_ptr<T>& pPage)
    {
        if (!pPage)
            return;
        if (m_pSheet)
            m_pSheet->RemovePage(pPage.get());
        pPage.reset();
    }
    void AppendAndActivate(CWizPage* pPage);

private:
    friend class CWizSheet;
    int m_nDialogId;
    const char* m_pszClassName;
    CWizSheet* m_pSheet = nullptr;
};
