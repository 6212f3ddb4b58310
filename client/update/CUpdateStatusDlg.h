#pragma once

#include "IUpdateStatusView.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

// "Update Status" (dialog 269): the latest text of the running update (control 1086) and
// "&Close" (button 1085). Modeless; "&Close", Escape and the window's close box all call the
// close handler, which decides whether the window hides or goes.
class CUpdateStatusDlg : public QDialog
{
    Q_OBJECT

public:
    // strDatafile: the datafile name being fetched ("URLDAT10.ZPR").
    CUpdateStatusDlg(const std::string& strDatafile, std::function<void()> fnClose,
                     QWidget* pParent = nullptr);

    void SetStatusText(const std::string& strText);
    std::string StatusText() const;
    const std::string& DatafileName() const { return m_strDatafile; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    std::string m_strDatafile;
    std::function<void()> m_fnClose;
    QLabel* m_pText;
    QPushButton* m_pClose;
};

// The dialog as the update's logic holds it: shown centred over its parent, and destroyed
// later when the holder goes (the holder may go inside the dialog's own button handler).
class CUpdateStatusView : public IUpdateStatusView
{
public:
    explicit CUpdateStatusView(CUpdateStatusDlg* pDialog);
    ~CUpdateStatusView() override;

    void SetStatusText(const std::string& strText) override;
    std::string StatusText() const override;
    void ShowStatus(bool bShow) override;
    bool IsStatusVisible() const override;

    CUpdateStatusDlg* Dialog() const { return m_pDialog; }

private:
    // Null once the dialog has gone with its parent.
    QPointer<CUpdateStatusDlg> m_pDialog;
};
