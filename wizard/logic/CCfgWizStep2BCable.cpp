/*
 * Lists the cables that fit the ticked sockets and leads on to the pre-scan page for the source.
 * The step-2 page calls SetSockets before activation; OnSetActive then rebuilds the heading and
 * list and selects the first entry, which sets the descriptions and picture. Next creates or
 * reuses the pre-scan page chosen by the source kind, and Back removes it.
 */
#include "CCfgWizStep2BCable.h"

CCfgWizStep2BCable::CCfgWizStep2BCable(int nSourceKind)
    : CWizPage(IDD_STEP2_BCABLE, "CCfgWizStep2BCable"), m_nSourceKind(nSourceKind)
{
}

// Stores the values only; heading, list and picture follow at the next OnSetActive.
void CCfgWizStep2BCable::SetSockets(int nHeadphone, int nPhono, int nScart)
{
    m_nHeadphone = nHeadphone;
    m_nPhono = nPhono;
    m_nScart = nScart;
}

const char* CCfgWizStep2BCable::CableText(int nCableKind)
{
    switch (nCableKind)
    {
    case kJackToJack:
        return "Jack / Mini-Jack --> Jack / Mini-Jack";
    case kPhonoToJack:
        return "Phono --> Jack / Mini-Jack";
    case kScartToJack:
        return "SCART --> Jack / Mini-Jack";
    default:
        return "";
    }
}

int CCfgWizStep2BCable::CableBitmap(int nCableKind)
{
    switch (nCableKind)
    {
    case kJackToJack:
        return 160;
    case kPhonoToJack:
        return 159;
    case kScartToJack:
        return 168;
    default:
        return 0;
    }
}

void CCfgWizStep2BCable::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Counts sockets by nonzero value. With headphone and SCART ticked the result is 2, which
    // picks the plural heading, and the list becomes kJackToJack, kScartToJack.
    const int nTicked = (m_nHeadphone ? 1 : 0) + (m_nPhono ? 1 : 0) + (m_nScart ? 1 : 0);
    m_strHeading = nTicked == 1
                       ? "You need a cable like the one pictured here to use the socket you "
                         "selected."
                       : "These cables can be used with the selected sockets.";
    m_entries.clear();
    if (m_nHeadphone)
        m_entries.push_back(kJackToJack);
    if (m_nPhono)
        m_entries.push_back(kPhonoToJack);
    if (m_nScart)
        m_entries.push_back(kScartToJack);
    // With an empty list, index 0 is out of range, so this clears the selection, texts and
    // picture.
    SelectEntry(0);
}

void CCfgWizStep2BCable::SelectEntry(int i)
{
    if (i < 0 || i >= static_cast<int>(m_entries.size()))
    {
        m_nSelected = -1;
        m_nPicture = 0;
        m_strDesc1.clear();
        m_strDesc2.clear();
        return;
    }
    m_nSelected = i;
    // Entries hold cable kinds, not positions: in a list of kinds 0 and 2, position 1 gives
    // kScartToJack and bitmap 168.
    const int nKind = m_entries[static_cast<std::size_t>(i)];
    if (nKind == kScartToJack)
    {
        m_strDesc1 = "To use your SCART socket, you need a cable that has a mini-jack plug in "
                     "the other end.";
        m_strDesc2 = "You may be able to find a single cable that does just that, but you may "
                     "have to make such a connection from a SCART --> Phono cable connected to "
                     "a Phono --> Mini-jack / Jack cable. \rConsult your local radio shop for "
                     "advice.";
    }
    else
    {
        m_strDesc1 = "If you have a cable like this, just continue.";
        m_strDesc2 = "If not, and no other plugs are available, please obtain the right cable.";
    }
    m_nPicture = CableBitmap(nKind);
}

// Null until Next has created the page. The switch must match those in OnWizardNext and
// OnWizardBack, where every kind other than television and video recorder also falls to radio.
CCfgPreScan* CCfgWizStep2BCable::PreScan() const
{
    switch (m_nSourceKind)
    {
    case kTelevision:
        return m_pTV.get();
    case kVideoRecorder:
        return m_pVCR.get();
    default:
        return m_pRadio.get();
    }
}

void CCfgWizStep2BCable::OnWizardNext()
{
    CCfgPreScan* pPage = nullptr;
    switch (m_nSourceKind)
    {
    case kTelevision:
        if (!m_pTV)
            m_pTV = std::make_unique<CCfgPreScanTVCable>();
        pPage = m_pTV.get();
        break;
    case kVideoRecorder:
        if (!m_pVCR)
            m_pVCR = std::make_unique<CCfgPreScanVCRCable>();
        pPage = m_pVCR.get();
        break;
    default:
        if (!m_pRadio)
            m_pRadio = std::make_unique<CCfgPreScanRADIOCable>();
        pPage = m_pRadio.get();
        break;
    }
    AppendAndActivate(pPage);
}

void CCfgWizStep2BCable::OnWizardBack()
{
    // The first page, the step-2 page and this one make three; without a fourth there is no
    // pre-scan page in the sheet to remove.
    if (!Sheet() || Sheet()->GetPageCount() <= 3)
        return;
    // The source kind is fixed at construction, so the pointer chosen here is the one that
    // OnWizardNext filled.
    switch (m_nSourceKind)
    {
    case kTelevision:
        RemoveOwned(m_pTV);
        break;
    case kVideoRecorder:
        RemoveOwned(m_pVCR);
        break;
    default:
        RemoveOwned(m_pRadio);
        break;
    }
}
