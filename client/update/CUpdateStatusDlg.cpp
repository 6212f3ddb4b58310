/*
 * Shows the progress text of a datafile update in a small modeless window and passes every wish to
 * close it to a handler given at construction. The dialog never hides or deletes itself: the
 * button and the close box both end in reject(), which only queues the handler. The view wraps the
 * dialog for the update logic through a guarded pointer, so its calls do nothing once the dialog
 * is gone. Destroying the view is what removes the window.
 */
#include "CUpdateStatusDlg.h"

#include "DialogHelpers.h"
#include "UpdateTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

CUpdateStatusDlg::CUpdateStatusDlg(const std::string& strDatafile, std::function<void()> fnClose,
                                   QWidget* pParent)
    : QDialog(pParent), m_strDatafile(strDatafile), m_fnClose(std::move(fnClose))
{
    setObjectName(QString::number(IDD_UPDATE_STATUS));
    setWindowTitle(QString::fromLatin1(kCaptionUpdateStatus));
    setModal(false);

    m_pText =
        Numbered(new QLabel(QString::fromLatin1(kTextUpdateInitial), this), IDC_UPDATE_STATUS_TEXT);
    m_pText->setWordWrap(true);
    m_pText->setTextFormat(Qt::PlainText); // server replies and a datafile's check reasons
    m_pText->setMinimumWidth(300);
    m_pText->setMinimumHeight(m_pText->fontMetrics().lineSpacing() * 3);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_pClose = MakeButton(QString::fromLatin1(kTextUpdateClose), IDC_UPDATE_CLOSE, this);
    m_pClose->setDefault(true);
    connect(m_pClose, &QPushButton::clicked, this, &CUpdateStatusDlg::reject);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pClose);
    pButtons->addStretch();
    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pText);
    pMain->addSpacing(6);
    pMain->addLayout(pButtons);
    // Only the width is fixed, taken once the layout is filled; longer texts wrap and the height
    // stays free.
    setFixedWidth(sizeHint().width());
}

void CUpdateStatusDlg::SetStatusText(const std::string& strText)
{
    m_pText->setText(TextFromBytes(strText));
}

std::string CUpdateStatusDlg::StatusText() const
{
    return BytesFromText(m_pText->text());
}

// QDialog::reject is not called, so the window stays up until the handler acts. With this as the
// timer's context, the queued call is dropped if the dialog is destroyed first.
void CUpdateStatusDlg::reject()
{
    // The owner decides; it may destroy this window, so not from inside the click.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           if (m_fnClose)
                               m_fnClose();
                       });
}

void CUpdateStatusDlg::closeEvent(QCloseEvent* pEvent)
{
    // An accepted close event would let Qt hide the window before the handler has decided.
    pEvent->ignore();
    reject();
}

CUpdateStatusView::CUpdateStatusView(CUpdateStatusDlg* pDialog) : m_pDialog(pDialog) {}

CUpdateStatusView::~CUpdateStatusView()
{
    if (!m_pDialog)
        return;
    m_pDialog->hide();
    // The handler may be running from this dialog's own m_fnClose, which an immediate delete would
    // destroy in mid-call.
    m_pDialog->deleteLater();
}

void CUpdateStatusView::SetStatusText(const std::string& strText)
{
    if (m_pDialog)
        m_pDialog->SetStatusText(strText);
}

std::string CUpdateStatusView::StatusText() const
{
    return m_pDialog ? m_pDialog->StatusText() : std::string();
}

void CUpdateStatusView::ShowStatus(bool bShow)
{
    if (!m_pDialog)
        return;
    if (!bShow)
    {
        m_pDialog->hide();
        return;
    }
    // Centred over the main window, or on the screen while that is hidden.
    const QWidget* pParent = m_pDialog->parentWidget();
    const QRect area = pParent && pParent->isVisible() ? pParent->frameGeometry()
                       : m_pDialog->screen()           ? m_pDialog->screen()->availableGeometry()
                                                       : QRect();
    // A parent frame at (100,100) sized 800x600 has its centre at (499,399); a 320x120 dialog has
    // (159,59), so it moves to (340,340).
    if (area.isValid())
        m_pDialog->move(area.center() - m_pDialog->rect().center());
    m_pDialog->show();
    m_pDialog->raise();
}

bool CUpdateStatusView::IsStatusVisible() const
{
    return m_pDialog && m_pDialog->isVisible();
}
