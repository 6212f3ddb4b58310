#pragma once

#include <QDialog>

class QLineEdit;

// "Http Proxy settings" (dialog 262): the proxy address and port, edited and kept by the
// connection dialog only.
class CProxyDlg : public QDialog
{
    Q_OBJECT

public:
    CProxyDlg(const QString& strAddress, const QString& strPort, QWidget* pParent = nullptr);

    QString m_strAddress;
    QString m_strPort;

public slots:
    void accept() override;

private:
    QLineEdit* m_pAddress;
    QLineEdit* m_pPort;
};
