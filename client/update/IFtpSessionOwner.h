#pragma once

#include <string>

// The owner of a CFtpSession (the update thread). Every call comes on the session's own thread,
// from inside that thread's event loop.
class IFtpSessionOwner
{
public:
    virtual ~IFtpSessionOwner() = default;

    // One report of the conversation (CFtpSession::ReportCode): 0 a status or error text,
    // 1 the remote file is newer and is being fetched, 2 the fetched file was stored, 4 the
    // conversation is over (empty text). Codes 0..2 always carry a text. Code 4 comes exactly
    // once per started conversation and is the last call; the owner quits its event loop there
    // and deletes the session after the loop has returned (never inside this call).
    virtual void FtpReport(int nCode, const std::string& strText) = 0;

    // The download has been written to the download path ("AUTOUPD.$$$"). Called synchronously
    // before the code-2 report, so the installer may run (and block this thread) in here.
    virtual void FtpFileStored(const std::string& strDownloadPath) = 0;
};
