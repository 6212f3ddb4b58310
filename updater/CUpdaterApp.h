#pragma once

#include <functional>
#include <string>

// zprupdate's work: installs a datafile that the user obtained outside the client over the
// client's "URLDAT10.ZPR" in the program directory, keeps the previous one as "URLDAT10.ZP$" and
// tells a running client to reload. A signature beside the source (SOURCE.minisig) must verify
// and is installed with it; without one the datafile is installed unsigned. Talks to the user
// only through the message service.
class CUpdaterApp
{
public:
    struct SServices
    {
        // The client's program directory; empty: the client's own rule (ProgramDirectoryPath()).
        std::string strProgramDirectory;
        // The caller's working folder, against which a relative source is taken; empty: the
        // process's current directory.
        std::string strWorkingDirectory;
        // Finds the running client's main window and sends it "ZPRV 1.0", waiting until it has
        // handled it. False when no client runs.
        std::function<bool()> fnNotifyClient;
    };

    static constexpr const char* kQuestionCaption = "Zephra datafile";
    static constexpr const char* kTextNotNewer =
        "This datafile is not newer than the one currently used by Zephra, it is not recommended "
        "to continue the update.\r\rAbort datafile update?";
    static constexpr const char* kFormatCouldNotBeOpened = "%s could not be opened.";
    static constexpr const char* kTextErrorSaving = "Error saving file!";
    static constexpr const char* kTextUpdated = "The Zephra datafile was successfully updated.";
    // A source that does not load as a datafile is never installed.
    static constexpr const char* kFormatNotADatafile =
        "%s is not a usable Zephra datafile (%s). The current datafile is kept.";
    // A source whose signature (SOURCE.minisig) is there and fails is never installed.
    static constexpr const char* kFormatBadSignature =
        "%s was not installed: its signature is not valid (%s). The current datafile is kept.";

    explicit CUpdaterApp(SServices services);

    // Does all the work for the source path (the command line, unchanged) and returns false: the
    // program ends after it. An empty source does nothing.
    bool InitInstance(const std::string& strSource);

    const std::string& DatafilePath() const { return m_strDatafile; }

    // The file that the source names: one beginning with "/" as it stands, any other in the
    // working folder (as a shell or a file manager that passes a bare name means it), never in
    // the program directory. Nothing is trimmed, unquoted or expanded. Without a working folder
    // the name stays relative, which the system resolves against the current directory.
    static std::string ResolveSource(const std::string& strSource,
                                     const std::string& strWorkingDirectory);

private:
    SServices m_services;
    std::string m_strDatafile;
};
