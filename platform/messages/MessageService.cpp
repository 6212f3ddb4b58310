/*
 * Routes message boxes to one replaceable service and supplies the answers used when nobody
 * clicks. AfxMessageBox adds the program title and calls Messages(), which yields the installed
 * service or the console one. The console and recording services both fall back on DefaultAnswer.
 */
#include "MessageService.h"

#include <cstdio>

namespace zephra::platform
{

namespace
{
CConsoleMessageService g_console;
IMessageService* g_pService = nullptr;
std::string g_strTitle = "Zephra";
} // namespace

int DefaultAnswer(unsigned nType)
{
    const unsigned def = (nType & MB_DEFMASK) >> 8;
    // Rows follow the type numbers 0 to 5, columns the default-button number; short rows repeat a
    // button to fill up. MB_YESNO with MB_DEFBUTTON2 reads row 4, column 1: IDNO.
    static const int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const unsigned kind = nType & MB_TYPEMASK;
    if (kind > 5)
        return IDOK;
    // A default number above 2 counts as the first button.
    return kButtons[kind][def > 2 ? 0 : def];
}

IMessageService& Messages()
{
    return g_pService ? *g_pService : g_console;
}

void SetMessageService(IMessageService* pService)
{
    g_pService = pService;
}

void SetApplicationTitle(const std::string& strTitle)
{
    g_strTitle = strTitle;
}

const std::string& ApplicationTitle()
{
    return g_strTitle;
}

int AfxMessageBox(const std::string& strText, unsigned nType)
{
    return Messages().MessageBox(strText, g_strTitle, nType);
}

int CConsoleMessageService::MessageBox(const std::string& strText, const std::string& strCaption,
                                       unsigned nType)
{
    std::fprintf(stderr, "%s: %s\n", strCaption.c_str(), strText.c_str());
    return DefaultAnswer(nType);
}

int CRecordingMessageService::MessageBox(const std::string& strText, const std::string& strCaption,
                                         unsigned nType)
{
    m_entries.push_back({strText, strCaption, nType});
    // The box is recorded even when no scripted answer is left.
    if (m_answers.empty())
        return DefaultAnswer(nType);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// Saves the raw pointer, which may be null, so that the console default is restored as well.
CScopedMessageService::CScopedMessageService(IMessageService* pService) : m_pPrevious(g_pService)
{
    g_pService = pService;
}

CScopedMessageService::~CScopedMessageService()
{
    g_pService = m_pPrevious;
}

} // namespace zephra::platform
