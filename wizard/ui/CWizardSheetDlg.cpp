#include "CWizardSheetDlg.h"

#include "CWizPage.h"
#include "CWizPageWnd.h"
#include "UserGuide.h"
#include "shell/Shell.h"

#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// The sheet's buttons, by the numbers of a wizard's buttons.
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
} // namespace

CWizardSheetDlg::CWizardSheetDlg(CWizSheet& sheet, QWidget* pParent)
    : QDialog(pParent), m_sheet(sheet)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setObjectName(QStringLiteral("CfgWizSheet"));
    // The pages' 8-point dialog font.
    QFont pageFont = font();
    pageFont.setPointSize(8);
    setFont(pageFont);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 10);
    m_pStack = new QStackedWidget(this);
    m_pStack->setFixedSize(CWizPageWnd::kWidth, CWizPageWnd::kHeight);
    pLayout->addWidget(m_pStack);
    auto* pLine = new QFrame(this);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pLayout->addWidget(pLine);
    auto* pButtons = new QHBoxLayout;
    pButtons->setContentsMargins(10, 0, 10, 0);
    // Help opens the user guide's page on the wizard (there is none when the guide is missing).
    auto* pHelp = new QPushButton(QStringLiteral("Help"), this);
    pHelp->setObjectName(QString::number(ID_WIZHELP));
    pHelp->setAutoDefault(false);
    pHelp->setEnabled(!UserGuidePage(kHelpPage).empty());
    connect(pHelp, &QPushButton::clicked, this, &CWizardSheetDlg::OpenHelp);
    pButtons->addWidget(pHelp);
    pButtons->addStretch(1);
    auto makeButton = [&](const char* pszText, int nId)
    {
        auto* pButton = new QPushButton(QString::fromLatin1(pszText), this);
        pButton->setObjectName(QString::number(nId));
        pButton->setAutoDefault(false);
        pButtons->addWidget(pButton);
        return pButton;
    };
    m_pBack = makeButton("< Back", ID_WIZBACK);
    m_pNext = makeButton("Next >", ID_WIZNEXT);
    m_pFinish = makeButton("Finish", ID_WIZFINISH);
    pButtons->addSpacing(8);
    m_pCancel = makeButton("Cancel", ID_WIZCANCEL);
    pLayout->addLayout(pButtons);
    connect(m_pBack, &QPushButton::clicked, this, [this] { m_sheet.PressBack(); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { m_sheet.PressNext(); });
    connect(m_pFinish, &QPushButton::clicked, this, [this] { m_sheet.PressFinish(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { m_sheet.PressCancel(); });
    m_pFinish->hide();
    setFixedSize(sizeHint());
}

CWizardSheetDlg::~CWizardSheetDlg() = default;

void CWizardSheetDlg::OpenHelp()
{
    const std::string strPage = UserGuidePage(kHelpPage);
    if (!strPage.empty())
        zephra::platform::Shell().ShellExecute("open", strPage, "", "",
                                               zephra::platform::SW_SHOWNORMAL);
}

CWizPageWnd* CWizardSheetDlg::ActivePageWnd() const
{
    return static_cast<CWizPageWnd*>(m_pStack->currentWidget());
}

QPushButton* CWizardSheetDlg::Button(int nId) const
{
    return findChild<QPushButton*>(QString::number(nId));
}

void CWizardSheetDlg::ActivePageChanged(CWizPage* pPage)
{
    auto it = m_windows.find(pPage);
    if (it == m_windows.end())
    {
        CWizPageWnd* pWnd = CWizPageWnd::Create(*pPage, m_pStack);
        m_pStack->addWidget(pWnd);
        it = m_windows.emplace(pPage, pWnd).first;
    }
    it->second->Sync();
    m_pStack->setCurrentWidget(it->second);
    // As a sheet does on a page change: the page's first control has the focus (so the keyboard
    // reaches the page at once), else the sheet's default button.
    for (QWidget* pWidget = it->second->nextInFocusChain(); pWidget != it->second;
         pWidget = pWidget->nextInFocusChain())
    {
        if (!it->second->isAncestorOf(pWidget))
            break;
        if ((pWidget->focusPolicy() & Qt::TabFocus) && pWidget->isEnabled())
        {
            pWidget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void CWizardSheetDlg::ButtonsChanged(std::uint32_t dwButtons)
{
    m_pBack->setEnabled(dwButtons & PSWIZB_BACK);
    // As a wizard shows it: Finish takes the place of Next.
    const bool bFinish = dwButtons & PSWIZB_FINISH;
    m_pNext->setVisible(!bFinish);
    m_pFinish->setVisible(bFinish);
    m_pNext->setEnabled(dwButtons & PSWIZB_NEXT);
    (bFinish ? m_pFinish : m_pNext)->setDefault(true);
}

void CWizardSheetDlg::PageRemoved(CWizPage* pPage)
{
    const auto it = m_windows.find(pPage);
    if (it == m_windows.end())
        return;
    m_pStack->removeWidget(it->second);
    it->second->deleteLater();
    m_windows.erase(it);
}

void CWizardSheetDlg::ShowSheet(bool bShow)
{
    if (bShow)
    {
        showNormal();
        return;
    }
    // A dialog that the program never moved is placed anew on every show (centred, with a
    // guessed frame), so the sheet would jump away from where the user or the window manager
    // put it: it comes back where it was.
    setAttribute(Qt::WA_Moved);
    hide();
}

int CWizardSheetDlg::Run()
{
    setWindowModality(Qt::ApplicationModal);
    m_nResult = 0;
    show();
    if (!m_sheet.IsEnded())
    {
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
    }
    hide();
    setResult(m_nResult);
    return m_nResult;
}

void CWizardSheetDlg::Ended(int nResult)
{
    m_nResult = nResult;
    setResult(nResult);
    if (m_pLoop)
        m_pLoop->exit(nResult);
}

void CWizardSheetDlg::reject()
{
    m_sheet.PressCancel();
}
