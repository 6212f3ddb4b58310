#include "CSettings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CSettings::CSettings(const QString& strTitle, CEngineFrame& frame, QWidget* pParent)
    : QDialog(pParent), m_frame(frame)
{
    setWindowTitle(strTitle);
    auto* pLayout = new QVBoxLayout(this);
    m_pPages = new QTabWidget(this);
    for (const char* pszTitle : {"Volume", "Frequency"})
    {
        auto* pPage = new QWidget(m_pPages);
        pPage->setMinimumSize(360, 260);
        m_pPages->addTab(pPage, QLatin1String(pszTitle));
    }
    pLayout->addWidget(m_pPages);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

void CSettings::Refresh()
{
    update();
}
