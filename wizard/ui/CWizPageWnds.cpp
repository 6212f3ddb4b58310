// The windows of the wizard's pages, one per dialog.
#include "CCfgWizStep1.h"
#include "CWizPageWnd.h"
#include "WizBitmaps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{

// The pre-scan pages share these texts, numbers included, and supply items 1 and 3 themselves. A
// cable page shows its item 1, kT1, kT2, its item 3 and kT3, so the numbers here must fit that
// order.
constexpr char kT1[] = "2. Place the other end of the cable in the socket on the soundcard which "
                       "usually is marked IN or LINE-IN.";
// Has no number because it continues item 2, after kT1 on the cable pages and after kT4 on the
// microphone pages.
constexpr char kT2[] = "If you can't find the right socket on the soundcard just put the plug in "
                       "a socket that fits and we will together try to determine if it is the "
                       "right socket.";
constexpr char kT3[] = "4. Now proceed to the next step - Zephra will then scan all the audio "
                       "lines on your soundcard to detect incoming audio, this takes about 1 "
                       "minute.";
// Takes the place of kT1 on the microphone pages, hence the same number 2.
constexpr char kT4[] = "2. Then put the microphone plug into the microphone socket on your "
                       "soundcard (usually marked as MIC).";

// A page with a column of pictures on the left and its texts beside them.
class CPicturedPageWnd : public CWizPageWnd
{
public:
    // Fills the content from top to bottom with the heading row and then the texts, while the
    // pictures go under each other in the side column. The texts are copied into labels, so the
    // lists need to live only for the call.
    CPicturedPageWnd(CWizPage& page, QWidget* pParent, int nHeading, const char* pszSubtitle,
                     std::initializer_list<int> pictures,
                     std::initializer_list<const char*> texts = {})
        : CWizPageWnd(page, pParent)
    {
        // A heading of 0 leaves the top free for a later AddHeadings, as on the microphone page
        // for television and VCR.
        if (nHeading)
            AddHeading(nHeading, pszSubtitle);
        for (int nBitmap : pictures)
            AddSidePicture(nBitmap);
        m_pTexts = new QVBoxLayout;
        m_pTexts->setSpacing(6);
        Content()->addLayout(m_pTexts, 1);
        for (const char* psz : texts)
            AddText(m_pTexts, psz);
        // The stretch keeps the texts at the top. Without texts it is left out, because
        // CStep2CableWnd adds its rows to this layout afterwards and they would land below it;
        // that class adds its own stretch at the end.
        if (texts.size())
            m_pTexts->addStretch(1);
    }

protected:
    QVBoxLayout* Texts() const { return m_pTexts; }

private:
    QVBoxLayout* m_pTexts = nullptr;
};

// Binds the first page's two choices to CCfgWizStep1. A click goes to the logic through SetSource
// or SetConnection, and Sync reads the state back into the buttons.
class CStep1Wnd : public CWizPageWnd
{
public:
    CStep1Wnd(CCfgWizStep1& page, QWidget* pParent) : CWizPageWnd(page, pParent), m_step1(page)
    {
        AddPicture(Content(), 148);
        Content()->addSpacing(4);
        AddText(Content(), "Please select the source from which the signals originate:");
        m_pSources = AddGroup({{154, IDC_TELEVISION, "Television"},
                               {153, IDC_VCR, "Video cassette recorder"},
                               {155, IDC_RADIO, "Radio / HIFI"}});
        Content()->addSpacing(4);
        AddText(Content(), "Now please select the type of connection you want to use:");
        m_pConnections = AddGroup({{146, IDC_CABLE, "Cable"}, {145, IDC_MICROPHONE, "Microphone"}});
        Content()->addStretch(1);
        // idClicked comes from clicks, not from setChecked, so Sync does not write back into the
        // logic. The id passed is the control id given to addButton, for example IDC_VCR.
        connect(m_pSources, &QButtonGroup::idClicked, this,
                [this](int nId) { m_step1.SetSource(nId); });
        connect(m_pConnections, &QButtonGroup::idClicked, this,
                [this](int nId) { m_step1.SetConnection(nId); });
    }

    void Sync() override
    {
        // button() returns null for an id outside the group, so Source() must be one of the three
        // source ids and Connection() one of the two connection ids. Checking a button unchecks
        // the others in its group.
        m_pSources->button(m_step1.Source())->setChecked(true);
        m_pConnections->button(m_step1.Connection())->setChecked(true);
    }

private:
    struct SChoice
    {
        int nBitmap;
        int nId;
        const char* pszText;
    };
    QButtonGroup* AddGroup(std::initializer_list<SChoice> choices)
    {
        // The radio buttons all have the page as parent and would otherwise exclude each other
        // across both questions. One group per question keeps the source and the connection
        // independent.
        auto* pGroup = new QButtonGroup(this);
        for (const SChoice& choice : choices)
        {
            auto* pRow = new QHBoxLayout;
            auto* pPicture = new QWidget(this);
            // The holder's fixed width centres the picture and lets the radio buttons start at the
            // same x in their rows.
            pPicture->setFixedWidth(40);
            auto* pPictureLayout = new QHBoxLayout(pPicture);
            pPictureLayout->setContentsMargins(0, 0, 0, 0);
            AddPicture(pPictureLayout, choice.nBitmap, Qt::AlignCenter);
            pRow->addWidget(pPicture);
            auto* pButton = new QRadioButton(QString::fromLatin1(choice.pszText), this);
            pButton->setObjectName(QString::number(choice.nId));
            pGroup->addButton(pButton, choice.nId);
            pRow->addWidget(pButton, 1);
            Content()->addLayout(pRow);
        }
        return pGroup;
    }

    CCfgWizStep1& m_step1;
    QButtonGroup* m_pSources;
    QButtonGroup* m_pConnections;
};

// The text of a check box, wrapped; a click on it clicks the box.
class CBoxText : public QLabel
{
public:
    // QCheckBox does not wrap its text, so the box stands empty and this label carries the words.
    // pBox must not be null and must live as long as the label can be clicked.
    CBoxText(const QString& strText, QCheckBox* pBox, QWidget* pParent)
        : QLabel(strText, pParent), m_pBox(pBox)
    {
        setWordWrap(true);
        setBuddy(pBox);
    }

protected:
    // click() and not setChecked(), because it also emits clicked, the signal through which the
    // pages tell the logic. It does nothing while the box is disabled.
    void mouseReleaseEvent(QMouseEvent*) override { m_pBox->click(); }

private:
    QCheckBox* m_pBox;
};

// Asks which sockets the source has. A tick goes to the logic at once through SetCheck; the
// television, VCR and radio pages differ only in the constructor's arguments.
class CStep2CableWnd : public CPicturedPageWnd
{
public:
    struct SBox
    {
        int nBitmap;
        int nId;
        const char* pszText;
    };

    // The base gets two side pictures but no texts, so the question, the rows and the final
    // stretch are added here in that order. The television and VCR pages have three boxes and a
    // closing sentence, the radio page two boxes and none.
    CStep2CableWnd(CCfgWizStep2Cable& page, QWidget* pParent, int nHeading, int nSource,
                   const char* pszQuestion, std::initializer_list<SBox> boxes, bool bContinueText)
        : CPicturedPageWnd(page, pParent, nHeading, "using cable connection", {nSource, 146}),
          m_step2(page)
    {
        AddText(Texts(), pszQuestion);
        for (const SBox& box : boxes)
        {
            auto* pRow = new QHBoxLayout;
            auto* pPicture = new QWidget(this);
            pPicture->setFixedWidth(70);
            auto* pPictureLayout = new QHBoxLayout(pPicture);
            pPictureLayout->setContentsMargins(0, 0, 0, 0);
            AddPicture(pPictureLayout, box.nBitmap, Qt::AlignCenter);
            pRow->addWidget(pPicture);
            // The box's text wraps beside it; a click on the text ticks the box, as on a
            // check box's own text.
            auto* pBox = new QCheckBox(this);
            pBox->setObjectName(QString::number(box.nId));
            // The box itself has no text, so assistive tools get its name from here.
            pBox->setAccessibleName(QString::fromLatin1(box.pszText));
            auto* pText = new CBoxText(QString::fromLatin1(box.pszText), pBox, this);
            // Copied for the lambda: box refers to the caller's initializer list, which is gone by
            // the time a click arrives.
            const int nId = box.nId;
            connect(pBox, &QCheckBox::clicked, this,
                    [this, nId](bool bChecked) { m_step2.SetCheck(nId, bChecked); });
            pRow->addWidget(pBox, 0, Qt::AlignVCenter);
            pRow->addWidget(pText, 1);
            m_boxes.push_back(pBox);
            Texts()->addLayout(pRow);
            m_boxes.push_back(pBox);
        }
        if (bContinueText)
            AddText(Texts(), "Now continue to next page where you are going to specify which "
                             "type of cable to use.");
        Texts()->addStretch(1);
    }

    // Gets a box's id back from its object name, so that name must stay the decimal control id.
    // setChecked does not emit clicked, so nothing goes back to SetCheck.
    void Sync() override
    {
        for (QCheckBox* pBox : m_boxes)
            pBox->setChecked(m_step2.Check(pBox->objectName().toInt()) != 0);
    }

private:
    CCfgWizStep2Cable& m_step2;
    std::vector<QCheckBox*> m_boxes;
};

// The hidden placeholder frame 1125: the cable picture is drawn at its top-left corner, pixel
// for pixel, clipped to the frame.
class CCablePictureFrame : public QWidget
{
public:
    explicit CCablePictureFrame(QWidget* pParent) : QWidget(pParent)
    {
        setObjectName(QStringLiteral("1125"));
        // A dialog unit is 1.5 pixels wide and 1.625 high here: 184 * 1.5 = 276, and 54 * 1.625 =
        // 87.75, rounded to 88.
        setFixedSize(276, 88); // 184 x 54 dialog units
    }
    // Keeps only the pointer. The pixmap must stay valid until another is set or the frame is no
    // longer painted; null leaves the frame empty.
    void SetPicture(const QPixmap* pPicture)
    {
        m_pPicture = pPicture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_pPicture || m_pPicture->isNull())
            return;
        QPainter painter(this);
        painter.setClipRect(rect());
        painter.drawPixmap(0, 0, *m_pPicture);
    }

private:
    const QPixmap* m_pPicture = nullptr;
};

// Lets the user pick one of the cables the logic offers and shows its picture and two
// descriptions. Both Sync and a choice in the list end in ShowSelection, which reads what it shows
// from the logic.
class CCableWnd : public CWizPageWnd
{
public:
    CCableWnd(CCfgWizStep2BCable& page, QWidget* pParent)
        : CWizPageWnd(page, pParent), m_cable(page)
    {
        // The pictures live as long as the page's window.
        for (int nKind : {0, 1, 2})
            m_pictures[nKind] = WizBitmap(CCfgWizStep2BCable::CableBitmap(nKind));
        auto* pTop = new QHBoxLayout;
        AddPicture(pTop, 146, Qt::AlignTop);
        // The words given here, like "Desc1" and "Desc2" below, stand only until the first Sync.
        m_pHeading = AddText(pTop, "These cables can be used with the selected sockets:", 1138);
        Content()->addLayout(pTop);
        m_pList = new QComboBox(this);
        m_pList->setObjectName(QStringLiteral("1126"));
        Content()->addWidget(m_pList);
        m_pFrame = new CCablePictureFrame(this);
        Content()->addWidget(m_pFrame, 0, Qt::AlignHCenter);
        m_pDesc1 = AddText(Content(), "Desc1", 1136);
        m_pDesc2 = AddText(Content(), "Desc2", 1137);
        AddText(Content(), "You may also need a Jack --> Mini-Jack converter.");
        Content()->addStretch(1);
        // The index is the row, not the cable kind: with entries 0 and 2, the second row passes 1.
        // The logic must take the choice before ShowSelection reads the result.
        connect(m_pList, &QComboBox::activated, this,
                [this](int i)
                {
                    m_cable.SelectEntry(i);
                    ShowSelection();
                });
    }

    void Sync() override
    {
        m_pHeading->setText(Display(m_cable.Heading()));
        // Emptying and refilling the list moves its current index; with the signals blocked until
        // Sync returns, no listener hears of those passing values.
        const QSignalBlocker blocker(m_pList);
        m_pList->clear();
        for (int nKind : m_cable.Entries())
            m_pList->addItem(QString::fromLatin1(CCfgWizStep2BCable::CableText(nKind)));
        // Comes after the refill, since clear() drops the index and the first item added becomes
        // current by itself.
        m_pList->setCurrentIndex(m_cable.Selected());
        ShowSelection();
    }

    // Turns the bitmap id held by the logic into the pixmap loaded for that kind. An id that
    // matches none of the three gives null, and the frame then stays blank.
    const QPixmap* Picture() const
    {
        for (int nKind : {0, 1, 2})
            if (CCfgWizStep2BCable::CableBitmap(nKind) == m_cable.Picture())
                return &m_pictures[nKind];
        return nullptr;
    }

private:
    void ShowSelection()
    {
        m_pDesc1->setText(Display(m_cable.Description1()));
        m_pDesc2->setText(Display(m_cable.Description2()));
        m_pFrame->SetPicture(Picture());
        update();
    }

    CCfgWizStep2BCable& m_cable;
    // Indexed by cable kind, 0 to 2. The frame points into this array, so the pixmap it shows must
    // not go away before the frame gets another.
    QPixmap m_pictures[3];
    QLabel* m_pHeading;
    QComboBox* m_pList;
    CCablePictureFrame* m_pFrame;
    QLabel* m_pDesc1;
    QLabel* m_pDesc2;
};

// Reports the single line on which sound was found. The page takes no input; Sync copies the
// line's name from the logic.
class CScanFinit1Wnd : public CWizPageWnd
{
public:
    CScanFinit1Wnd(CCfgScanFinit1& page, QWidget* pParent)
        : CWizPageWnd(page, pParent), m_finit(page)
    {
        AddText(Content(), "The scan of the audio lines was sucessful.\rSound was detected on this "
                           "line:");
        auto* pGroup = new QGroupBox(this);
        auto* pGroupLayout = new QVBoxLayout(pGroup);
        m_pLine = new QLabel(QStringLiteral("Line"), pGroup);
        m_pLine->setObjectName(QStringLiteral("1142"));
        m_pLine->setTextFormat(Qt::PlainText); // a line's name from the sound server
        m_pLine->setAlignment(Qt::AlignCenter);
        QFont font = m_pLine->font();
        font.setBold(true);
        m_pLine->setFont(font);
        pGroupLayout->addWidget(m_pLine);
        Content()->addWidget(pGroup);
        Content()->addStretch(1);
    }
    void Sync() override { m_pLine->setText(QString::fromStdString(m_finit.LineText())); }

private:
    CCfgScanFinit1& m_finit;
    QLabel* m_pLine;
};

// Offers a choice among several lines with sound. Only the list position is passed to the logic,
// so the rows must keep the order of Entries().
class CScanFailMultiWnd : public CWizPageWnd
{
public:
    CScanFailMultiWnd(CScanFailMulti& page, QWidget* pParent)
        : CWizPageWnd(page, pParent), m_multi(page)
    {
        AddText(Content(), "Zephra detected audio signals on more than one line.");
        AddText(Content(), "Please check if there are two or more cables connected to input lines "
                           "on the soundcard.");
        AddText(Content(),
                "Make sure you choose the right line, if you are not sure, please check "
                "the cables connected to your soundcard, disconnect unwanted cables, and "
                "go back to the previous step to scan again.");
        AddText(Content(), "Detected audio on following lines, please select the one to use:");
        m_pList = new QComboBox(this);
        m_pList->setObjectName(QStringLiteral("1142"));
        Content()->addWidget(m_pList);
        Content()->addSpacing(4);
        // A layout of its own without spacing makes the three labels read as one paragraph with
        // fixed line breaks.
        auto* pNote = new QVBoxLayout;
        pNote->setSpacing(0);
        AddText(pNote, "Note:  Some portable computers have built-in microphones,");
        AddText(pNote, "which cannot be disabled.");
        AddText(pNote, "If this is the case, try to use the microphone socket instead.");
        Content()->addLayout(pNote);
        Content()->addStretch(1);
        // activated comes only from a user's choice, so the selection that Sync restores is not
        // reported back to SetSelected.
        connect(m_pList, &QComboBox::activated, this, [this](int i) { m_multi.SetSelected(i); });
    }
    void Sync() override
    {
        const QSignalBlocker blocker(m_pList);
        m_pList->clear();
        for (const std::string& strName : m_multi.Entries())
            m_pList->addItem(QString::fromStdString(strName));
        m_pList->setCurrentIndex(m_multi.Selected());
    }

private:
    CScanFailMulti& m_multi;
    QComboBox* m_pList;
};

// Shows a checklist after a scan that found no sound, and a way to choose the line by hand. The
// list is usable only while the box is ticked, and two places keep that rule: the click handler
// and Sync.
class CScanFailCauseWnd : public CWizPageWnd
{
public:
    CScanFailCauseWnd(CScanFailCauseDlg& page, QWidget* pParent)
        : CWizPageWnd(page, pParent), m_cause(page)
    {
        AddText(Content(), "Zephra failed in detecting audio on any relevant lines on the "
                           "soundcard.");
        AddText(Content(), "Please follow the checklist below, then go back and try again.");
        AddText(Content(), "1.\rMake sure that your source is turned on, and provides a persistent "
                           "stream of audio, at a hearable, but not too loud, volume level.");
        m_pItem2 = AddText(Content(), "Check2", 1139);
        // This text comes from the logic at run time; as plain text, a "<" in it is shown and not
        // read as markup. The line breaks made by Display still work.
        m_pItem2->setTextFormat(Qt::PlainText);
        AddText(Content(),
                "3.\rIf item 1 and 2 are ok, you may be using the wrong socket for input "
                "on your soundcard, try using another one.");
        auto* pRow = new QHBoxLayout;
        constexpr char kManual[] = "Let me specify which line to use manually:";
        m_pManual = new QCheckBox(this);
        m_pManual->setObjectName(QStringLiteral("1141"));
        m_pManual->setAccessibleName(QString::fromLatin1(kManual));
        pRow->addWidget(m_pManual, 0, Qt::AlignVCenter);
        pRow->addWidget(new CBoxText(QString::fromLatin1(kManual), m_pManual, this), 1);
        Content()->addLayout(pRow);
        // The list has a line of its own below the box's text, as wide as the page: line names
        // such as "Monitor of Null Output" are read in full, and one longer than that is cut
        // and shown whole in its tooltip.
        m_pList = new QComboBox(this);
        m_pList->setObjectName(QStringLiteral("1030"));
        // Sized for a few characters instead of the longest entry, so a long name cannot force the
        // list wider than the page; the Expanding policy then lets it fill the row.
        m_pList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_pList->setMinimumContentsLength(8);
        m_pList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_pList->setEnabled(false);
        auto* pListRow = new QHBoxLayout;
        // Indents the list by the box's width plus 6 pixels, so that it starts roughly under the
        // text and not under the box.
        pListRow->addSpacing(m_pManual->sizeHint().width() + 6);
        pListRow->addWidget(m_pList, 1);
        Content()->addLayout(pListRow);
        Content()->addStretch(1);
        // Also runs for a click on the text, because CBoxText calls click(). It does not run for
        // setChecked, which is why Sync sets the list's enabled state itself.
        connect(m_pManual, &QCheckBox::clicked, this,
                [this](bool bChecked)
                {
                    m_cause.SetManual(bChecked);
                    m_pList->setEnabled(bChecked);
                });
        connect(m_pList, &QComboBox::activated, this, [this](int i) { m_cause.SetSelected(i); });
        connect(m_pList, &QComboBox::currentTextChanged, m_pList, &QWidget::setToolTip);
    }
    void Sync() override
    {
        m_pItem2->setText(Display(m_cause.Item2Text()));
        const QSignalBlocker blocker(m_pList);
        m_pList->clear();
        for (const std::string& strName : m_cause.Entries())
        {
            const QString strItem = QString::fromStdString(strName);
            m_pList->addItem(strItem);
            // The item's own tooltip, for reading a long name while the list is open.
            m_pList->setItemData(m_pList->count() - 1, strItem, Qt::ToolTipRole);
        }
        m_pList->setCurrentIndex(m_cause.Selected());
        // The blocked signals include currentTextChanged, which otherwise updates the tooltip, so
        // it is set directly here.
        m_pList->setToolTip(m_pList->currentText());
        m_pManual->setChecked(m_cause.Manual());
        m_pList->setEnabled(m_cause.Manual());
    }

private:
    CScanFailCauseDlg& m_cause;
    QLabel* m_pItem2;
    QCheckBox* m_pManual;
    QComboBox* m_pList;
};

// A closing page of fixed texts. It has no state to show, so it keeps the base's empty Sync and
// takes a plain CWizPage.
class CFinishWnd : public CWizPageWnd
{
public:
    CFinishWnd(CWizPage& page, QWidget* pParent) : CWizPageWnd(page, pParent)
    {
        QLabel* pReady = AddText(Content(), "Zephra is now configured and ready for use.");
        QFont font = pReady->font();
        font.setBold(true);
        pReady->setFont(font);
        AddText(Content(), "Please note:");
        AddText(Content(),
                "If you are using programs for recording sounds in between the use of "
                "Zephra, settings might have been altered and settings might be "
                "invalid.  Then it is adviceable to run this configuration wizard again.");
        AddText(Content(), "Other changes such as new source, soundcard, computer volume settings "
                           "etc. might also affect Zephra. In case of such it is again adviceable "
                           "to run the wizard again.");
        AddText(Content(), "Please remember that the performance of Zephra greatly depends on your "
                           "software and hardware configuration. Zephra is sensitive to changes.");
        AddText(Content(), "We thank you for taking the time to configure Zephra properly.");
        AddText(Content(), "Good luck with Zephra....");
        Content()->addStretch(1);
    }
};

} // namespace

// Chooses the window class by the page's dialog id. The new window belongs to pParent; with a null
// parent the caller must delete it. Sync is not called here, so texts and selections held by the
// logic appear only once the caller does that.
CWizPageWnd* CWizPageWnd::Create(CWizPage& page, QWidget* pParent)
{
    constexpr char kMicSubtitle[] = "using microphone";
    constexpr char kRecommend[] = "Background noises will also make the system more insecure.";
    constexpr char kStillMic[] =
        "If you still want to use the microphone connection just continue...";
    switch (page.DialogId())
    {
    // The static_casts in this switch are unchecked: a page must report the dialog id that belongs
    // to its own class, otherwise the window would use it as the wrong type.
    case IDD_STEP1:
        return new CStep1Wnd(static_cast<CCfgWizStep1&>(page), pParent);
    // 158 is the heading picture and 151 the source picture for the side column. The boxes follow
    // with picture, control id and text; the ids are what SetCheck and Check receive.
    case IDD_STEP2_TV:
        return new CStep2CableWnd(static_cast<CCfgWizStep2Cable&>(page), pParent, 158, 151,
                                  "Please specify the type of connections on your television:",
                                  {{161, IDC_SCART, "SCART socket(s) - for video"},
                                   {163, IDC_PHONO, "Phono socket(s) - for external speakers"},
                                   {162, IDC_HEADPHONE, "Headphone socket (mini-jack or jack)"}},
                                  true);
    case IDD_STEP2_VCR:
        return new CStep2CableWnd(static_cast<CCfgWizStep2Cable&>(page), pParent, 157, 152,
                                  "Please specify the sockets on your VCR:",
                                  {{161, IDC_SCART, "SCART socket(s) - for television"},
                                   {163, IDC_PHONO, "Phono socket(s) - for HIFI"},
                                   {162, IDC_HEADPHONE, "Headphone socket (mini-jack or jack)"}},
                                  true);
    case IDD_STEP2_RADIO:
        return new CStep2CableWnd(static_cast<CCfgWizStep2Cable&>(page), pParent, 156, 150,
                                  "Please specify the type of connections on your radio.",
                                  {{163, IDC_PHONO, "Phono socket(s)"},
                                   {162, IDC_HEADPHONE, "Headphone socket (mini-jack or jack)"}},
                                  false);
    // The microphone pages only show texts, so the pictured page serves them without a class of
    // their own and nothing needs a Sync.
    case IDD_STEP2_TVMIC:
        return new CPicturedPageWnd(
            page, pParent, 158, kMicSubtitle, {151, 145},
            {"We highly recommend that you use a cable connection with your television to "
             "increase the reliability of the system.",
             kRecommend,
             "Most television have some kind of plug which will fit with a cable connection.",
             kStillMic});
    case IDD_STEP2_RADIOMIC:
        return new CPicturedPageWnd(
            page, pParent, 156, kMicSubtitle, {150, 145},
            {"We highly recommend that you use a cable connection with your radio to increase "
             "the reliability of the system.",
             kRecommend,
             "Most radios come equipped with the necessary plugs for a a cable connection.",
             kStillMic});
    case IDD_STEP2_VCRMIC:
        return new CPicturedPageWnd(
            page, pParent, 157, kMicSubtitle, {152, 145},
            {"You can't use a microphone with just a VCR.",
             "You will need an actual hearable sound which the microphone can be placed nearby.",
             "Usually you have a television connected and you can use the sound output from the "
             "speakers in the television.",
             "If you use a television, go back and choose \"Television\" as the source.",
             "If your VCR is connected with a HIFI rack, go back and  choose \"Radio / HIFI\" as "
             "the source."});
    case IDD_STEP2_BCABLE:
        return new CCableWnd(static_cast<CCfgWizStep2BCable&>(page), pParent);
    case IDD_PRESCAN_TVCABLE:
        return new CPicturedPageWnd(
            page, pParent, 158, "with cable connection", {146},
            {"1. Place one end of your cable in the appropriate socket on your television.", kT1,
             kT2,
             "3. Now turn on the television and make sure that there is a continuous stream of "
             "audio coming from the television.",
             kT3});
    case IDD_PRESCAN_VCRCABLE:
        return new CPicturedPageWnd(
            page, pParent, 157, "with cable connection", {146},
            {"1. Place one end of your cable in the appropriate socket in your VCR.", kT1, kT2,
             "3. Now turn on the VCR and make sure that there is a continuous stream of audio "
             "coming from the VCR, eg. insert a tape with a music-video.",
             kT3});
    case IDD_PRESCAN_RADIOCABLE:
        return new CPicturedPageWnd(
            page, pParent, 156, "with cable connection", {146},
            {"1. Place one end of your cable in the appropriate socket in your radio.", kT1, kT2,
             "3. Now turn on the radio and make sure that there is a continuous stream of audio "
             "coming from the radio. Any radio show will do.",
             kT3});
    // One page serves both television and VCR. The constructor gets heading 0 and adds no heading
    // row; AddHeadings then puts both headings and the subtitle above the texts already in place.
    case IDD_PRESCAN_TVVCRMIC:
    {
        auto* pWnd = new CPicturedPageWnd(
            page, pParent, 0, nullptr, {145},
            {"1. Now take your microphone and place it very close to the speaker of your "
             "television.",
             kT4, kT2,
             "3. Now turn on the television and make sure that there is a continuous stream of "
             "hearable audio from the speaker in the television.",
             kT3});
        pWnd->AddHeadings({158, 157}, "with microphone connection");
        return pWnd;
    }
    case IDD_PRESCAN_RADIOMIC:
        return new CPicturedPageWnd(
            page, pParent, 156, "with microphone connection", {145},
            {"1. Now take your microphone and place it very close to the speaker of your radio.",
             kT4, kT2,
             "3. Now turn on the radio and make sure that there is a continuous stream of "
             "hearable audio from the speaker in the radio.",
             kT3});
    case IDD_SCANFINIT1:
        return new CScanFinit1Wnd(static_cast<CCfgScanFinit1&>(page), pParent);
    case IDD_SCANFAILMULTI:
        return new CScanFailMultiWnd(static_cast<CScanFailMulti&>(page), pParent);
    case IDD_SCANFAILCAUSE:
        return new CScanFailCauseWnd(static_cast<CScanFailCauseDlg&>(page), pParent);
    case IDD_FINISH:
        return new CFinishWnd(page, pParent);
    // An id not listed gets the bare frame: the side picture and an empty content column.
    default:
        return new CWizPageWnd(page, pParent);
    }
}
