#pragma once

#include <QWidget>

#include <string>

class CWizPage;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The window of one page: binds the page's logic to its controls. Built when the page is first
// shown (its dialog's initialisation); Sync shows what the logic holds after each activation.
class CWizPageWnd : public QWidget
{
public:
    // The page area in pixels: 280 x 175 dialog units of 8-point MS Sans Serif.
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 284;

    explicit CWizPageWnd(CWizPage& page, QWidget* pParent = nullptr);
    CWizPage& Page() const { return m_page; }
    virtual void Sync() {}

    // The window for a page, by its dialog.
    static CWizPageWnd* Create(CWizPage& page, QWidget* pParent);

    // A text as the page shows it ("\r" between an item's number and its sentence breaks the
    // line).
    static QString Display(const std::string& strText);

protected:
    // The column right of the wand, where the page's content goes.
    QVBoxLayout* Content() const { return m_pContent; }
    QLabel* AddText(QBoxLayout* pLayout, const char* pszText, int nId = 0);
    QLabel* AddPicture(QBoxLayout* pLayout, int nBitmap, Qt::Alignment align = Qt::AlignLeft);
    // A picture in the column below the wand.
    void AddSidePicture(int nBitmap);
    // A row of a heading bitmap and a subtitle, the pages' top line.
    void AddHeading(int nHeading, const char* pszSubtitle);

public:
    // Two headings joined by "or", with the subtitle below them, at the top of the content.
    void AddHeadings(std::initializer_list<int> headings, const char* pszSubtitle);

private:
    CWizPage& m_page;
    QVBoxLayout* m_pContent = nullptr;
    QVBoxLayout* m_pSide = nullptr;
};
