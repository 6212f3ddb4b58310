/*
 * Opens and drives the engine's windows with Qt widgets. The start-up window is modeless and lives
 * in m_pStartup until it is destroyed or replaced, while the about box, the test signal dialog and
 * the settings sheet run nested event loops and are gone when their call returns. Because those
 * loops let other calls in, m_pSettings tells RaiseSettings, EndSettings and RefreshSettings
 * whether a sheet is open.
 */
#include "CEngineUi.h"

#include "CEngineAboutDlg.h"
#include "CEngineStartupDlg.h"
#include "CSettings.h"
#include "CTestSignalDlg.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>

CEngineUi::CEngineUi(std::function<std::pair<std::string, std::string>()> fnCredits)
    : m_fnCredits(std::move(fnCredits))
{
    SetProgramIcon(EProgramIcon::Engine);
}

CEngineUi::~CEngineUi() = default;

void CEngineUi::CreateStartupWindow()
{
    m_pStartup = std::make_unique<CEngineStartupDlg>();
    m_pStartup->show();
    m_pStartup->raise();
    m_pStartup->activateWindow();
}

void CEngineUi::SetStartupStatus(const std::string& strText)
{
    if (m_pStartup)
        m_pStartup->SetStatus(QString::fromStdString(strText));
}

void CEngineUi::DestroyStartupWindow()
{
    m_pStartup.reset();
}

void CEngineUi::RunAboutBox()
{
    const auto credits = m_fnCredits ? m_fnCredits() : std::pair<std::string, std::string>();
    CEngineAboutDlg dialog(credits.first, credits.second);
    dialog.exec();
}

void CEngineUi::RunTestSignalDialog()
{
    CTestSignalDlg dialog;
    dialog.exec();
}

int CEngineUi::RunSettings(CEngineFrame& frame, const std::string& strTitle)
{
    auto* pSheet = new CSettings(QString::fromStdString(strTitle), frame);
    m_pSettings = pSheet;
    const int nResult = pSheet->exec();
    // Cleared before the delete, so IsSettingsOpen is already false while the sheet is being
    // destroyed.
    m_pSettings = nullptr;
    delete pSheet;
    return nResult;
}

void CEngineUi::RaiseSettings()
{
    if (!m_pSettings)
        return;
    m_pSettings->showNormal();
    m_pSettings->raise();
    m_pSettings->activateWindow();
}

// done ends the exec loop still waiting in RunSettings, which then returns nResult; the sheet is
// deleted there, not here.
void CEngineUi::EndSettings(int nResult)
{
    if (m_pSettings)
        m_pSettings->done(nResult);
}

void CEngineUi::RefreshSettings()
{
    if (m_pSettings)
        m_pSettings->Refresh();
}

void CEngineUi::RaiseWindowByTitle(const std::string& strTitle)
{
    const QString strWanted = QString::fromStdString(strTitle);
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->windowTitle() == strWanted)
        {
            pWidget->raise();
            pWidget->activateWindow();
            return;
        }
}

int CEngineUi::TrackTrayMenu(const std::vector<STrayMenuItem>& items)
{
    QMenu menu;
    for (const STrayMenuItem& item : items)
    {
        if (item.nCommand == 0)
        {
            menu.addSeparator();
            continue;
        }
        QAction* pAction = menu.addAction(QString::fromStdString(item.strLabel));
        pAction->setData(item.nCommand);
        pAction->setObjectName(QString::number(item.nCommand));
    }
    const QPoint cursor = QCursor::pos();
    // Right-aligned at the cursor, as the tray menu opens towards the screen.
    QAction* pChosen = menu.exec(cursor - QPoint(menu.sizeHint().width(), 0));
    // exec gives null when the menu is closed without a choice. The 0 cannot be mistaken for an
    // item, as command 0 only makes separators.
    return pChosen ? pChosen->data().toInt() : 0;
}

void CEngineUi::PumpMessages(int nMs)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents returns as soon as nothing is pending, so the loop calls it again until the
    // time is up. With nMs of 0 or less no event is handled.
    while (timer.elapsed() < nMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        nMs - static_cast<int>(timer.elapsed()));
}
