#include "CDialUpDlg.h"

#include "DialogHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

CDialUpDlg::CDialUpDlg(CUserProfile& profile, CRasApi& ras, zephra::platform::HRASCONN& hRasConn,
                       QWidget* pParent)
    : QDialog(pParent), m_logic(profile, ras, hRasConn, *this)
{
    setObjectName(QStringLiteral("256"));
    setWindowTitle(QString::fromLatin1(kCaptionDialUp));

    m_pStatus = Numbered(new QLabel(this), IDC_DIAL_STATUS);
    m_pStatus->setTextFormat(Qt::PlainText); // entry names and the connection's own words
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    m_pDial = Numbered(new QRadioButton(QStringLiteral("&Dial"), this), IDC_DIAL_DIAL);
    m_pUserLabel = Numbered(new QLabel(QStringLiteral("User name:"), this), IDC_DIAL_USER_LABEL);
    m_pUser = Numbered(new QLineEdit(this), IDC_DIAL_USER);
    m_pPasswordLabel =
        Numbered(new QLabel(QStringLiteral("Password:"), this), IDC_DIAL_PASSWORD_LABEL);
    m_pPassword = Numbered(new QLineEdit(this), IDC_DIAL_PASSWORD);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pSave =
        Numbered(new QCheckBox(QStringLiteral("&Save password"), this), IDC_DIAL_SAVE_PASSWORD);
    m_pNotNow = Numbered(new QRadioButton(QStringLiteral("I do &not wish to connect now."), this),
                         IDC_DIAL_NOT_NOW);
    m_pAskAgain = Numbered(new QRadioButton(QStringLiteral("Ask me again next time."), this),
                           IDC_DIAL_ASK_AGAIN);
    m_pCollect = Numbered(new QRadioButton(QStringLiteral("Switch to \"Collect URL\"-mode."), this),
                          IDC_DIAL_COLLECT);
    m_pLocalOnly = Numbered(new QRadioButton(QStringLiteral("Only use data stored locally."), this),
                            IDC_DIAL_LOCAL_ONLY);
    // The logic decides every check mark.
    for (QRadioButton* pRadio : {m_pDial, m_pNotNow, m_pAskAgain, m_pCollect, m_pLocalOnly})
        pRadio->setAutoExclusive(false);
    m_pOk = MakeButton(QStringLiteral("Connect"), 1, this);
    m_pOk->setDefault(true);

    auto* pCredentials = new QGridLayout;
    pCredentials->setContentsMargins(24, 0, 0, 0);
    pCredentials->addWidget(m_pUserLabel, 0, 0);
    pCredentials->addWidget(m_pUser, 0, 1);
    pCredentials->addWidget(m_pPasswordLabel, 1, 0);
    pCredentials->addWidget(m_pPassword, 1, 1);
    pCredentials->addWidget(m_pSave, 2, 1);
    auto* pChoices = new QVBoxLayout;
    pChoices->setContentsMargins(24, 0, 0, 0);
    pChoices->addWidget(m_pAskAgain);
    pChoices->addWidget(m_pCollect);
    pChoices->addWidget(m_pLocalOnly);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pOk);

    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pStatus);
    pMain->addWidget(m_pDial);
    pMain->addLayout(pCredentials);
    pMain->addSpacing(6);
    pMain->addWidget(m_pNotNow);
    pMain->addLayout(pChoices);
    pMain->addLayout(pButtons);
    setMinimumWidth(360);

    connect(m_pDial, &QRadioButton::clicked, this,
            [this]
            {
                TakeEdits();
                m_logic.ClickDial();
            });
    connect(m_pNotNow, &QRadioButton::clicked, this,
            [this]
            {
                TakeEdits();
                m_logic.ClickNotNow();
            });
    for (QRadioButton* pRadio : {m_pAskAgain, m_pCollect, m_pLocalOnly})
        connect(pRadio, &QRadioButton::clicked, this,
                [this, pRadio]
                {
                    TakeEdits();
                    m_logic.ClickSubChoice(pRadio->objectName().toInt());
                    Show(m_logic.Controls());
                });
    connect(m_pOk, &QPushButton::clicked, this, &CDialUpDlg::accept);

    m_logic.Open();
}

bool CDialUpDlg::Run()
{
    exec();
    return m_logic.m_bConnected;
}

// Has to run before each call into the logic: Show writes the record back into the edits, so text
// not taken over first would be replaced by the older value.
void CDialUpDlg::TakeEdits()
{
    SDialUpControls& c = m_logic.Controls();
    c.strUser = BytesFromText(m_pUser->text(), c.strUser);
    c.strPassword = BytesFromText(m_pPassword->text(), c.strPassword);
    c.bSavePassword = m_pSave->isChecked();
}

void CDialUpDlg::Show(const SDialUpControls& c)
{
    m_pStatus->setText(TextFromBytes(c.strStatus));
    m_pDial->setText(TextFromBytes(c.strDialText));
    m_pDial->setChecked(c.bDialChecked);
    m_pNotNow->setChecked(c.bNotNowChecked);
    // One number stands for all three marks, so at most one is set; a value that matches none of
    // them clears all three.
    m_pAskAgain->setChecked(c.nSubChoice == IDC_DIAL_ASK_AGAIN);
    m_pCollect->setChecked(c.nSubChoice == IDC_DIAL_COLLECT);
    m_pLocalOnly->setChecked(c.nSubChoice == IDC_DIAL_LOCAL_ONLY);
    // setText moves the cursor to the end and drops the undo history, so an edit that already
    // shows the right text is left alone.
    if (m_pUser->text() != TextFromBytes(c.strUser))
        m_pUser->setText(TextFromBytes(c.strUser));
    if (m_pPassword->text() != TextFromBytes(c.strPassword))
        m_pPassword->setText(TextFromBytes(c.strPassword));
    m_pSave->setChecked(c.bSavePassword);

    m_pOk->setText(TextFromBytes(c.strOkText));
    m_pOk->setEnabled(c.bOkEnabled);
    m_pDial->setEnabled(c.bDialEnabled);
    m_pNotNow->setEnabled(c.bNotNowEnabled);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pUserLabel, m_pUser, m_pPasswordLabel,
                                                            m_pPassword, m_pSave})
        pWidget->setEnabled(c.bCredentialsEnabled);
    m_pAskAgain->setEnabled(c.bAskAgainEnabled);
    m_pCollect->setEnabled(c.bCollectEnabled);
    m_pLocalOnly->setEnabled(c.bLocalOnlyEnabled);
}

// The close is queued, so the logic's running call can return first, and a request made before
// exec is still handled once the event loop runs. m_bConnected is read when the close happens, not
// when it is requested.
void CDialUpDlg::RequestClose()
{
    QMetaObject::invokeMethod(
        this, [this] { done(m_logic.m_bConnected ? QDialog::Accepted : QDialog::Rejected); },
        Qt::QueuedConnection);
}

void CDialUpDlg::Wait(int nMilliseconds)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (m_fnWait)
        m_fnWait(nMilliseconds);
    else
    {
        // The nested loop keeps the window painting during the pause, while clicks and keys are
        // held back so that they cannot re-enter the logic. With 0 ms the timer still fires inside
        // the loop and ends it.
        QEventLoop loop;
        QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Override cursors form a stack, so each set needs this restore or the wait cursor would stay.
    QApplication::restoreOverrideCursor();
}

// Does not call QDialog::accept: pressing Connect leaves the dialog open, and it closes through
// RequestClose.
void CDialUpDlg::accept()
{
    TakeEdits();
    m_logic.Ok();
}

// Escape and the window's close button also arrive here; the dialog stays open when the logic's
// Cancel returns false.
void CDialUpDlg::reject()
{
    TakeEdits();
    if (m_logic.Cancel())
        QDialog::reject();
}
