#pragma once

#include "CWizSheet.h"

#include <QDialog>

#include <map>

class CWizPageWnd;
class QPushButton;
class QStackedWidget;

// The wizard's window: the active page's window above the Back, Next, Finish and Cancel buttons.
// Its result is ID_WIZFINISH or IDCANCEL.
class CWizardSheetDlg : public QDialog, public ISheetWindow
{
public:
    static constexpr char kTitle[] = "Zephra Configuration Wizard";
    // The Help button (IDHELP) and the user guide's page that it opens.
    static constexpr int ID_WIZHELP = 9;
    static constexpr char kHelpPage[] = "wizard.htm";

    explicit CWizardSheetDlg(CWizSheet& sheet, QWidget* pParent = nullptr);
    ~CWizardSheetDlg() override;

    // Shows the sheet modally until Finish or Cancel and gives the result. The sheet may be
    // hidden meanwhile (while the scan runs): unlike QDialog::exec, hiding does not end it.
    int Run();

    // The window of the active page.
    CWizPageWnd* ActivePageWnd() const;
    QPushButton* Button(int nId) const;

    void ActivePageChanged(CWizPage* pPage) override;
    void ButtonsChanged(std::uint32_t dwButtons) override;
    void PageRemoved(CWizPage* pPage) override;
    void ShowSheet(bool bShow) override;
    void Ended(int nResult) override;

    void reject() override;

    // Opens the guide's page on the wizard through the desktop's opener.
    void OpenHelp();

private:
    CWizSheet& m_sheet;
    QStackedWidget* m_pStack;
    std::map<CWizPage*, CWizPageWnd*> m_windows;
    QPushButton* m_pBack;
    QPushButton* m_pNext;
    QPushButton* m_pFinish;
    QPushButton* m_pCancel;
    class QEventLoop* m_pLoop = nullptr;
    int m_nResult = 0;
};
