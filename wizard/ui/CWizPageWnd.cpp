/*
 * Lays out the frame shared by the wizard's page windows: a side column of pictures on the left
 * and a content column for the page itself. The constructor builds both columns and the helpers
 * then add to them, so the order of calls is the order on the page, except for AddHeadings, which
 * inserts at the top. Labels have the page as parent, so Qt deletes them with it.
 */
#include "CWizPageWnd.h"

#include "CWizPage.h"
#include "WizBitmaps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CWizPageWnd::CWizPageWnd(CWizPage& page, QWidget* pParent) : QWidget(pParent), m_page(page)
{
    setObjectName(QString::number(page.DialogId()));
    setFixedSize(kWidth, kHeight);
    auto* pRow = new QHBoxLayout(this);
    pRow->setContentsMargins(10, 10, 10, 6);
    pRow->setSpacing(12);
    m_pSide = new QVBoxLayout;
    m_pSide->setSpacing(14);
    AddPicture(m_pSide, 176);
    m_pSide->addStretch(1);
    pRow->addLayout(m_pSide);
    m_pContent = new QVBoxLayout;
    m_pContent->setSpacing(6);
    pRow->addLayout(m_pContent, 1);
}

QString CWizPageWnd::Display(const std::string& strText)
{
    QString str = QString::fromStdString(strText);
    str.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return str;
}

QLabel* CWizPageWnd::AddText(QBoxLayout* pLayout, const char* pszText, int nId)
{
    auto* pLabel = new QLabel(Display(pszText), this);
    pLabel->setWordWrap(true);
    if (nId)
        pLabel->setObjectName(QString::number(nId));
    pLayout->addWidget(pLabel);
    return pLabel;
}

QLabel* CWizPageWnd::AddPicture(QBoxLayout* pLayout, int nBitmap, Qt::Alignment align)
{
    auto* pLabel = new QLabel(this);
    const QPixmap pixmap = WizBitmap(nBitmap);
    pLabel->setPixmap(pixmap);
    // The fixed size makes width() right at once, before any layout has run; AddHeading relies on
    // that.
    pLabel->setFixedSize(pixmap.size());
    pLabel->setObjectName(QString::number(nBitmap));
    pLayout->addWidget(pLabel, 0, align);
    return pLabel;
}

void CWizPageWnd::AddSidePicture(int nBitmap)
{
    auto* pRow = new QHBoxLayout;
    AddPicture(pRow, nBitmap, Qt::AlignHCenter);
    // The stretch must stay the last item to keep the pictures at the top. At first count() is 2,
    // the top picture and the stretch, so the row goes in at 1, and the next one at 2.
    m_pSide->insertLayout(m_pSide->count() - 1, pRow);
}

void CWizPageWnd::AddHeading(int nHeading, const char* pszSubtitle)
{
    auto* pRow = new QHBoxLayout;
    pRow->setSpacing(8);
    const QLabel* pHeading = AddPicture(pRow, nHeading, Qt::AlignBottom);
    // A heading 141 pixels wide moves the subtitle to a second row, one of 140 keeps it beside it.
    // pRow then points to the new row, so the lines after the branches finish whichever row is
    // last.
    if (pszSubtitle && pHeading->width() > 140)
    {
        // A long heading has its subtitle on the line below.
        pRow->addStretch(1);
        m_pContent->addLayout(pRow);
        pRow = new QHBoxLayout;
        QLabel* pSubtitle = AddText(pRow, pszSubtitle);
        pSubtitle->setWordWrap(false);
        QFont font = pSubtitle->font();
        font.setItalic(true);
        pSubtitle->setFont(font);
    }
    else if (pszSubtitle)
    {
        QLabel* pSubtitle = AddText(pRow, pszSubtitle);
        pSubtitle->setWordWrap(false);
        QFont font = pSubtitle->font();
        font.setItalic(true);
        pSubtitle->setFont(font);
        pRow->setAlignment(pSubtitle, Qt::AlignBottom);
    }
    pRow->addStretch(1);
    m_pContent->addLayout(pRow);
}

void CWizPageWnd::AddHeadings(std::initializer_list<int> headings, const char* pszSubtitle)
{
    auto* pRow = new QHBoxLayout;
    pRow->setSpacing(8);
    bool bFirst = true;
    for (int nHeading : headings)
    {
        if (!bFirst)
            AddText(pRow, "or")->setWordWrap(false);
        bFirst = false;
        AddPicture(pRow, nHeading, Qt::AlignVCenter);
    }
    pRow->addStretch(1);
    // Inserting at 0 and 1 lets this be called after the page's texts are in place.
    m_pContent->insertLayout(0, pRow);
    QLabel* pSubtitle = new QLabel(QString::fromLatin1(pszSubtitle), this);
    QFont font = pSubtitle->font();
    font.setItalic(true);
    pSubtitle->setFont(font);
    m_pContent->insertWidget(1, pSubtitle);
}
