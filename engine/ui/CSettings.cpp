/*
 * Builds the two-page settings sheet and tells its pages when they come to the front and when they
 * leave it. m_nActive holds the active page, or -1 for none: the first show activates the current
 * tab, a tab change deactivates the old page before activating the new one, and done or the
 * destructor deactivates whichever is left. On acceptance the Source page gets its OnOK before any
 * page is deactivated.
 */
#include "CSettings.h"

#include "EngineControlIds.h"

#include "CDisplayBuffers.h"
#include "CEngineApp.h"
#include "CEngineFrame.h"
#include "CPropFrequency.h"
#include "EngineStringIds.h"
#include "EngineStrings.h"
#include "IFrameHost.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
}

CSettings::CSettings(const QString& strTitle, CEngineFrame& frame, QWidget* pParent)
    : QDialog(pParent), m_frame(frame), m_link(frame)
{
    setWindowTitle(strTitle);
    auto* pLayout = new QVBoxLayout(this);
    m_pPages = new QTabWidget(this);
    m_pVolume = new CPropVolume(m_link, m_pPages);
    m_pFrequency =
        new CPropFrequency(DisplayBuffers(), frame.Host().Settings().nThreshold * 65536, m_pPages);
    m_pPages->addTab(m_pVolume, m_pVolume->windowTitle());
    m_pPages->addTab(m_pFrequency, m_pFrequency->windowTitle());
    pLayout->addWidget(m_pPages);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setObjectName(ControlName(IDOK));
    QPushButton* pCancel = pButtons->button(QDialogButtonBox::Cancel);
    pCancel->setObjectName(QStringLiteral("2"));
    if (m_pOk && pCancel)
    {
        m_pOk->hide();
        pCancel->setText(QString::fromStdString(EngineStrings().Get(IDS_CLOSE)));
    }
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the tabs are in place, so adding them sends nothing to OnPageChanged.
    connect(m_pPages, &QTabWidget::currentChanged, this, &CSettings::OnPageChanged);
}

CSettings::~CSettings()
{
    // The pages are child widgets that the base destructor deletes, so they still exist here.
    // After done this changes nothing, as m_nActive is then -1.
    Deactivate(m_nActive);
}

int CSettings::GetActiveIndex() const
{
    return m_pPages->currentIndex();
}

void CSettings::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // done sets the index back to -1, so a sheet that is shown again activates its page anew,
    // while a show with a page still active changes nothing.
    if (m_nActive < 0)
        Activate(m_pPages->currentIndex());
}

void CSettings::OnPageChanged(int nIndex)
{
    if (m_nActive < 0)
        return;
    Deactivate(m_nActive);
    Activate(nIndex);
}

void CSettings::Activate(int nIndex)
{
    m_nActive = nIndex;
    if (nIndex == 0)
        m_pVolume->OnSetActive();
    else if (nIndex == 1)
        m_pFrequency->OnSetActive();
}

void CSettings::Deactivate(int nIndex)
{
    if (nIndex == 0)
        m_pVolume->OnKillActive();
    else if (nIndex == 1)
        m_pFrequency->OnKillActive();
    m_nActive = -1;
}

// The hidden OK button still confirms the sheet with Enter.
void CSettings::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->modifiers() == Qt::NoModifier || pEvent->modifiers() == Qt::KeypadModifier)
        if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        {
            accept();
            return;
        }
    QDialog::keyPressEvent(pEvent);
}

void CSettings::done(int nResult)
{
    if (nResult == QDialog::Accepted && m_pVolume->IsInitialised())
        m_pVolume->OnOK();
    Deactivate(m_nActive);
    QDialog::done(nResult);
}

void CSettings::Refresh()
{
    // With page 0 in front nothing is passed on, since that page's own timer follows the mixer.
    if (GetActiveIndex() == 1)
        m_pVolume->OnMixerControlChange();
}
