#pragma once

#include <QDialog>
#include <QPixmap>
#include <QRect>

class QLabel;

// The start-up window (dialog 106): the logo, a fixed text and the status line 1112.
class CEngineStartupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CEngineStartupDlg(QWidget* pParent = nullptr);
    void SetStatus(const QString& strText);
    QString Status() const;
    bool HasLogo() const { return !m_logo.isNull(); }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void BuildLayout();

    QLabel* m_pStatus;
    QRect m_rcLogo;
    QPixmap m_logo;
};
