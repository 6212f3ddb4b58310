#pragma once

#include <QString>

// Where the engine finds its own files: the help page engine.html, the optional resource library
// engine_l.rcc and the wizard library libCfgassist.so. Each is looked for beside the executable
// first (a build tree, or a program unpacked into one folder), then in the installed tree,
// relative to the executable (bin/../share/zephra, bin/../lib/zephra by default), so that an
// installation staged under DESTDIR or moved to another prefix finds its own files.
class CEngineFiles
{
public:
    // The folders of the installed tree relative to the installed executable's folder.
    static const char* const kShareFromProgram;
    static const char* const kLibraryFromProgram;

    explicit CEngineFiles(QString strProgramDirectory,
                          QString strShareFromProgram = kShareFromProgram,
                          QString strLibraryFromProgram = kLibraryFromProgram);

    // The folder that holds engine.html; the program's own folder when no folder has it.
    QString HelpDirectory() const;
    // engine_l.rcc; empty when there is none.
    QString ResourceLibrary() const;
    // libCfgassist.so; the installed place when there is none (loading it then says why).
    QString WizardLibrary() const;

    // The installed share and library folders of this program.
    QString ShareDirectory() const;
    QString LibraryDirectory() const;

private:
    // strName beside the program, else in strInstalled; empty when in neither.
    QString Find(const QString& strName, const QString& strInstalled) const;

    QString m_strProgramDirectory;
    QString m_strShareFromProgram;
    QString m_strLibraryFromProgram;
};
