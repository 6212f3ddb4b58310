#pragma once

#include <cstdint>
#include <vector>

class CWizPage;

// Wizard buttons and results, with the numbers of the property sheet they stand for.
enum : std::uint32_t
{
    PSWIZB_BACK = 0x1,
    PSWIZB_NEXT = 0x2,
    PSWIZB_FINISH = 0x4,
};
inline constexpr int ID_WIZFINISH = 0x3025;
inline constexpr int ID_WIZCANCEL = 2; // IDCANCEL

// The sheet's window: the screen shows pages and buttons; tests leave it out.
class ISheetWindow
{
public:
    virtual ~ISheetWindow() = default;
    virtual void ActivePageChanged(CWizPage* pPage) = 0;
    virtual void ButtonsChanged(std::uint32_t dwButtons) = 0;
    // A page leaves the sheet (it is deleted next): its window goes with it.
    virtual void PageRemoved(CWizPage* pPage) = 0;
    virtual void ShowSheet(bool bShow) = 0;
    virtual void Ended(int nResult) = 0;
};

// Runs the line scan (modally, while the sheet is hidden) and gives the indices of the recording
// lines that carried sound, in scan order.
class IScanRunner
{
public:
    virtual ~IScanRunner() = default;
    virtual std::vector<int> RunLineScan() = 0;
};

// The property sheet in wizard mode, without a screen: the list of pages (the path walked so far,
// possibly followed by the page a Back left behind), the active page, the buttons and the result.
// Pages are not owned: each page owns the pages it creates.
class CWizSheet
{
public:
    explicit CWizSheet(IScanRunner& scan);
    ~CWizSheet();
    CWizSheet(const CWizSheet&) = delete;
    CWizSheet& operator=(const CWizSheet&) = delete;

    void SetWindow(ISheetWindow* pWindow) { m_pWindow = pWindow; }

    void AddPage(CWizPage* pPage);
    void RemovePage(CWizPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CWizPage* GetPage(int i) const;
    int GetPageIndex(const CWizPage* pPage) const;

    void SetActivePage(int i);
    void SetActivePage(CWizPage* pPage);
    CWizPage* GetActivePage() const { return GetPage(m_nActive); }

    void SetWizardButtons(std::uint32_t dwButtons);
    std::uint32_t GetWizardButtons() const { return m_dwButtons; }

    // Activates the first page.
    void Start();
    // The buttons; each does nothing (and answers false) while it is disabled or after the end.
    bool PressNext();
    bool PressBack();
    bool PressFinish();
    void PressCancel();
    bool IsEnded() const { return m_bEnded; }
    int Result() const { return m_nResult; }

    void ShowWindow(bool bShow);
    bool IsVisible() const { return m_bVisible; }
    std::vector<int> RunLineScan() { return m_scan.RunLineScan(); }

private:
    void End(int nResult);

    IScanRunner& m_scan;
    ISheetWindow* m_pWindow = nullptr;
    std::vector<CWizPage*> m_pages;
    int m_nActive = -1;
    std::uint32_t m_dwButtons = 0;
    bool m_bEnded = false;
    int m_nResult = 0;
    bool m_bVisible = true;
};
