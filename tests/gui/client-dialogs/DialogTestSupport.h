#pragma once

#include "CBrowserList.h"
#include "CClock.h"
#include "CUserProfile.h"
#include "IClientActions.h"
#include "messages/MessageService.h"
#include "shell/CRecordingShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

// The dialogs' world in one place: a profile directory and settings folder of their own, the
// message recorder, a clock that stands still and the recorded client actions.
class CRecordingActions : public IClientActions
{
public:
    void StartDatafileUpdate(bool bShowStatus) override { m_updates.push_back(bShowStatus); }
    void OpenHelpPage(const std::string& strPage) override { m_pages.push_back(strPage); }
    void OnUserChanged() override { ++m_nUserChanged; }
    std::vector<std::string> DialUpEntries() override { return m_entries; }

    std::vector<bool> m_updates;
    std::vector<std::string> m_pages;
    int m_nUserChanged = 0;
    std::vector<std::string> m_entries;
};

// Settings of the whole test program in a temporary folder: QSettings fixes its folder on
// first use, so this runs before any setting is touched.
inline void UseTemporaryConfigHome()
{
    static QTemporaryDir s_config;
    qputenv("XDG_CONFIG_HOME", s_config.path().toUtf8());
}

// A machine without browsers in the registry and without a desktop default.
inline SBrowserEnvironment BareMachine(zephra::platform::CRecordingShell& shell)
{
    SBrowserEnvironment env;
    env.pShell = &shell;
    env.fileExists = [](const std::string&) { return false; };
    env.queryDefaultBrowserId = [] { return std::string(); };
    return env;
}

struct SDialogWorld
{
    SDialogWorld()
        : browsers(BareMachine(shell)),
          profile(dir.path().toStdString(), &browsers, nullptr, &clock)
    {
        scope = std::make_unique<zephra::platform::CScopedMessageService>(&messages);
        CUserProfile::WriteLastUser("");
    }

    // Writes a user file and leaves the profile as it was.
    void AddUser(const std::string& strName, const std::string& strPassword = std::string(),
                 std::int32_t nHistoryDays = 30, bool bFollow = true)
    {
        CUserProfile other(profile.Directory(), &browsers, nullptr, &clock);
        other.m_strFirstName = strName;
        other.m_strPassword = strPassword;
        other.m_nHistoryDays = nHistoryDays;
        other.m_bFollowUrl = bFollow;
        other.m_nGender = 1;
        other.m_dtBirth = 30000.0;
        QVERIFY(other.Save());
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : messages.Entries())
            texts.push_back(entry.strText);
        return texts;
    }

    QTemporaryDir dir;
    CManualClock clock{1766050200}; // Thursday 18 December 2025, 09:30 UTC
    zephra::platform::CRecordingShell shell;
    CBrowserList browsers;
    CUserProfile profile;
    zephra::platform::CRecordingMessageService messages;
    std::unique_ptr<zephra::platform::CScopedMessageService> scope;
    CRecordingActions actions;
};

template <class T = QWidget> T* Control(QWidget* pDialog, int nId)
{
    return pDialog->findChild<T*>(QString::number(nId));
}

inline void Click(QWidget* pDialog, int nId)
{
    auto* pButton = Control<QAbstractButton>(pDialog, nId);
    QVERIFY2(pButton, qPrintable(QStringLiteral("no button %1").arg(nId)));
    // A check box or radio button takes clicks on its indicator and label only, not on the
    // rest of a wide row.
    const bool bCheckable =
        qobject_cast<QCheckBox*>(pButton) || qobject_cast<QRadioButton*>(pButton);
    const QPoint point = bCheckable ? QPoint(qMin(8, pButton->width() / 2), pButton->height() / 2)
                                    : pButton->rect().center();
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, point);
}

inline void SaveImage(QWidget* pWidget, const QString& strName)
{
    QDir().mkpath(QStringLiteral(ZEPHRA_TEST_OUTPUT));
    QVERIFY(pWidget->grab().save(QStringLiteral(ZEPHRA_TEST_OUTPUT "/") + strName + ".png"));
}

// Runs onModal with the modal dialog that the next exec() shows, once it is active.
inline void WhenModal(std::function<void(QWidget*)> onModal)
{
    QTimer::singleShot(0,
                       [onModal]
                       {
                           QWidget* pModal = QApplication::activeModalWidget();
                           QVERIFY(pModal);
                           QVERIFY(QTest::qWaitForWindowActive(pModal));
                           onModal(pModal);
                           // A failed check leaves the dialog open: end it, so the test ends.
                           if (auto* pDialog = qobject_cast<QDialog*>(pModal);
                               pDialog && pDialog->isVisible())
                               pDialog->done(QDialog::Rejected);
                       });
}

// Shows a dialog without a loop of its own and waits until it has the focus.
inline bool ShowActive(QWidget& dialog)
{
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// The local date of the clock's day plus nDays as "MM/dd/yyyy".
inline QString DateText(const CManualClock& clock, int nDays)
{
    return QDateTime::fromSecsSinceEpoch(clock.Now())
        .toLocalTime()
        .date()
        .addDays(nDays)
        .toString(QStringLiteral("MM/dd/yyyy"));
}
