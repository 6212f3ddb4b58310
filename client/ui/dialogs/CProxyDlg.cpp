/*
 * Edits a proxy address and port as plain text and keeps them in two public members for the caller
 * to read after the dialog closes. The members start with the constructor's values and change only
 * in accept(), so Cancel leaves them as they were given.
 */
#include "CProxyDlg.h"

#include "DialogHelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CProxyDlg::CProxyDlg(const QString& strAddress, const QString& strPort, QWidget* pParent)
    : QDialog(pParent), m_strAddress(strAddress), m_strPort(strPort)
{
    setObjectName(QStringLiteral("262"));
    setWindowTitle(QStringLiteral("Http Proxy settings"));
    m_pAddress = Numbered(new QLineEdit(strAddress, this), 1054);
    m_pPort = Numbered(new QLineEdit(strPort, this), 1055);
    // The validator limits typing to digits. Its pattern also matches empty text, so the port may
    // be left blank, and it sets no upper limit on the number.
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pPort));
    m_pPort->setMaximumWidth(80);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("HTTP Proxy address"), m_pAddress);
    pForm->addRow(QStringLiteral("Proxy port"), m_pPort);

    auto* pOk = MakeButton(QStringLiteral("OK"), 1, this);
    pOk->setDefault(true);
    auto* pCancel = MakeButton(QStringLiteral("Cancel"), 2, this);
    connect(pOk, &QPushButton::clicked, this, &CProxyDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CProxyDlg::reject);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    auto* pMain = new QVBoxLayout(this);
    pMain->addLayout(pForm);
    pMain->addLayout(pButtons);
    setMinimumWidth(340);
}

void CProxyDlg::accept()
{
    m_strAddress = m_pAddress->text();
    m_strPort = m_pPort->text();
    QDialog::accept();
}
