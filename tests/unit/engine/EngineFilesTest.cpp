#include "CEngineFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{

void Touch(const QString& strPath)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << strPath.toStdString();
}

} // namespace

// Each of the engine's files beside the program wins over the installed one; without one beside
// it, the installed tree's (found from the program's folder) is used; a folder of that name is
// not the file.
TEST(EngineFiles, BesideTheProgramFirstThenTheInstalledTree)
{
    const struct
    {
        const char* pszCase;
        std::vector<const char*> files; // made below the prefix; a trailing "/" makes a folder
        const char* pszHelp;            // expected, relative to the prefix
        const char* pszResources;       // "" none
        const char* pszWizard;
    } cases[] = {
        {"nothing anywhere", {}, "bin", "", "lib/zephra/libCfgassist.so"},
        {"installed",
         {"share/zephra/engine.html", "share/zephra/engine_l.rcc", "lib/zephra/libCfgassist.so"},
         "share/zephra",
         "share/zephra/engine_l.rcc",
         "lib/zephra/libCfgassist.so"},
        {"beside and installed",
         {"bin/engine.html", "bin/engine_l.rcc", "bin/libCfgassist.so", "share/zephra/engine.html",
          "share/zephra/engine_l.rcc", "lib/zephra/libCfgassist.so"},
         "bin",
         "bin/engine_l.rcc",
         "bin/libCfgassist.so"},
        {"only the wizard beside",
         {"bin/libCfgassist.so", "share/zephra/engine.html"},
         "share/zephra",
         "",
         "bin/libCfgassist.so"},
        {"folders of those names beside",
         {"bin/engine.html/", "bin/engine_l.rcc/", "bin/libCfgassist.so/",
          "share/zephra/engine.html"},
         "share/zephra",
         "",
         "lib/zephra/libCfgassist.so"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszCase);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        const QDir root(prefix.path());
        root.mkpath(QStringLiteral("bin"));
        for (const char* pszFile : row.files)
        {
            const QString strFile = QString::fromUtf8(pszFile);
            if (strFile.endsWith(QLatin1Char('/')))
                root.mkpath(strFile);
            else
                Touch(root.filePath(strFile));
        }
        const CEngineFiles files(root.filePath(QStringLiteral("bin")),
                                 QStringLiteral("../share/zephra"),
                                 QStringLiteral("../lib/zephra"));
        EXPECT_EQ(files.HelpDirectory(), root.filePath(QString::fromUtf8(row.pszHelp)));
        EXPECT_EQ(files.ResourceLibrary(), *row.pszResources
                                               ? root.filePath(QString::fromUtf8(row.pszResources))
                                               : QString());
        EXPECT_EQ(files.WizardLibrary(), root.filePath(QString::fromUtf8(row.pszWizard)));
    }
}

// The configured installed folders stay inside the tree the program is installed in, wherever
// that tree is put (a staging DESTDIR, another --prefix).
TEST(EngineFiles, InstalledFoldersFollowTheProgram)
{
    const CEngineFiles files(QStringLiteral("/staging/usr/bin"));
    for (const QString& strDirectory : {files.ShareDirectory(), files.LibraryDirectory()})
    {
        SCOPED_TRACE(strDirectory.toStdString());
        EXPECT_TRUE(strDirectory.startsWith(QStringLiteral("/staging/usr/")));
        EXPECT_TRUE(strDirectory.endsWith(QStringLiteral("/zephra")));
    }
}
