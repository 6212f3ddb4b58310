/*
 * Builds the paths of the engine's own files from the program's folder and two relative folders.
 * The public lookups share Find, which tests the disk at each call, and differ in what they return
 * when the file is absent: a fallback path or an empty string.
 */
#include "CEngineFiles.h"

#include <QDir>
#include <QFileInfo>

#ifndef ZEPHRA_SHARE_FROM_BIN
// A build may define these two paths itself; the defaults apply otherwise.
#define ZEPHRA_SHARE_FROM_BIN "../share/zephra"
#endif
#ifndef ZEPHRA_LIB_FROM_BIN
#define ZEPHRA_LIB_FROM_BIN "../lib/zephra"
#endif

const char* const CEngineFiles::kShareFromProgram = ZEPHRA_SHARE_FROM_BIN;
const char* const CEngineFiles::kLibraryFromProgram = ZEPHRA_LIB_FROM_BIN;

CEngineFiles::CEngineFiles(QString strProgramDirectory, QString strShareFromProgram,
                           QString strLibraryFromProgram)
    : m_strProgramDirectory(std::move(strProgramDirectory)),
      m_strShareFromProgram(std::move(strShareFromProgram)),
      m_strLibraryFromProgram(std::move(strLibraryFromProgram))
{
}

QString CEngineFiles::ShareDirectory() const
{
    // For a program in /opt/z/bin the default gives /opt/z/bin/../share/zephra, which cleanPath
    // shortens to /opt/z/share/zephra. An absolute m_strShareFromProgram is taken as it stands.
    // The folder need not exist.
    return QDir::cleanPath(QDir(m_strProgramDirectory).absoluteFilePath(m_strShareFromProgram));
}

QString CEngineFiles::LibraryDirectory() const
{
    return QDir::cleanPath(QDir(m_strProgramDirectory).absoluteFilePath(m_strLibraryFromProgram));
}

QString CEngineFiles::Find(const QString& strName, const QString& strInstalled) const
{
    for (const QString& strDirectory : {m_strProgramDirectory, strInstalled})
    {
        const QString strPath = strDirectory + QLatin1Char('/') + strName;
        // A folder of the same name does not count, so the search goes on to the next place.
        if (QFileInfo(strPath).isFile())
            return strPath;
    }
    return QString();
}

QString CEngineFiles::HelpDirectory() const
{
    const QString strPath = Find(QStringLiteral("engine.html"), ShareDirectory());
    return strPath.isEmpty() ? m_strProgramDirectory : QFileInfo(strPath).path();
}

QString CEngineFiles::ResourceLibrary() const
{
    return Find(QStringLiteral("engine_l.rcc"), ShareDirectory());
}

QString CEngineFiles::WizardLibrary() const
{
    const QString strPath = Find(QStringLiteral("libCfgassist.so"), LibraryDirectory());
    return strPath.isEmpty() ? LibraryDirectory() + QStringLiteral("/libCfgassist.so") : strPath;
}
