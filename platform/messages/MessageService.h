#pragma once

#include <deque>
#include <string>
#include <vector>

namespace zephra::platform
{

// Message-box styles and answers, with the numbers the programs branch on.
enum : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The answer a box of this style gives when the user takes its default button.
int DefaultAnswer(unsigned nType);

// Every message box of the programs goes through this service, so that logic tests can assert
// the exact texts, buttons and icons and script the answers. Texts are bytes, as the programs
// keep them; the screen backend shows them as UTF-8 when valid, else as Windows-1252.
class IMessageService
{
public:
    virtual ~IMessageService() = default;

    // A box with its own caption (the platform's MessageBox).
    virtual int MessageBox(const std::string& strText, const std::string& strCaption,
                           unsigned nType) = 0;
};

// The service in force for this program; never null (a console service until one is set).
IMessageService& Messages();
// Installs a service (not owned); null restores the console service.
void SetMessageService(IMessageService* pService);

// The caption that AfxMessageBox uses: the program's title.
void SetApplicationTitle(const std::string& strTitle);
const std::string& ApplicationTitle();

// A box with the program's title as caption.
int AfxMessageBox(const std::string& strText, unsigned nType = MB_OK);

// Writes each box to standard error as "caption: text" and answers with the default button.
// For command-line tools and for programs without a screen.
class CConsoleMessageService : public IMessageService
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption,
                   unsigned nType) override;
};

// Records every box and answers from a script, for tests.
class CRecordingMessageService : public IMessageService
{
public:
    struct SEntry
    {
        std::string strText;
        std::string strCaption;
        unsigned nType;
    };

    int MessageBox(const std::string& strText, const std::string& strCaption,
                   unsigned nType) override;

    // The next boxes answer these, in order; when the script is empty, the default button.
    void SetNextAnswer(int nAnswer) { m_answers.push_back(nAnswer); }
    const std::vector<SEntry>& Entries() const { return m_entries; }
    void Clear()
    {
        m_entries.clear();
        m_answers.clear();
    }

private:
    std::vector<SEntry> m_entries;
    std::deque<int> m_answers;
};

// Installs a service for the lifetime of a scope, restoring the previous one after.
class CScopedMessageService
{
public:
    explicit CScopedMessageService(IMessageService* pService);
    ~CScopedMessageService();
    CScopedMessageService(const CScopedMessageService&) = delete;
    CScopedMessageService& operator=(const CScopedMessageService&) = delete;

private:
    IMessageService* m_pPrevious;
};

} // namespace zephra::platform
