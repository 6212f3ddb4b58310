/*
 * Follows a program path through CServiceRegistration, from the quoted argument through the
 * service text to the D-Bus activation file on disk. The last test points XDG_DATA_HOME at a
 * temporary directory, so the user's own registrations stay untouched, and restores the variable
 * at its end because the environment is shared by the whole process.
 */
#include "CServiceRegistration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{

TEST(ServiceRegistration, QuotesExecArgumentsOnlyWhenNeeded)
{
    // Plain paths stay bare and the others go into single quotes. A single quote cannot stand
    // inside such quotes, so it closes them, follows as \' and opens them again: it's becomes
    // 'it'\''s'.
    const struct
    {
        const char* pszIn;
        const char* pszOut;
    } cases[] = {
        {"/usr/lib/zephra/Engine", "/usr/lib/zephra/Engine"},
        {"/opt/My Apps/Engine", "'/opt/My Apps/Engine'"},
        {"/tmp/it's/Engine", "'/tmp/it'\\''s/Engine'"},
        {"/tmp/$(reboot)/Engine", "'/tmp/$(reboot)/Engine'"},
        {"/tmp/a\"b;c/Engine", "'/tmp/a\"b;c/Engine'"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszIn);
        EXPECT_EQ(
            CServiceRegistration::QuoteExecArgument(QString::fromUtf8(row.pszIn)).toStdString(),
            row.pszOut);
    }
}

TEST(ServiceRegistration, RefusesPathsThatCannotStandInAnExecLine)
{
    // The first path is not absolute. The line break in the second would otherwise start an Exec
    // line of its own.
    EXPECT_TRUE(CServiceRegistration::ServiceFileText(QStringLiteral("Engine")).isEmpty());
    EXPECT_TRUE(
        CServiceRegistration::ServiceFileText(QStringLiteral("/a\nExec=/bin/sh")).isEmpty());
    QString strError;
    EXPECT_FALSE(CServiceRegistration::Register(QStringLiteral("relative/Engine"), strError));
    EXPECT_FALSE(strError.isEmpty());
}

TEST(ServiceRegistration, WritesTheActivationFileUnderXdgDataHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());

    QString strError;
    ASSERT_TRUE(CServiceRegistration::Register(QStringLiteral("/opt/z e/Engine"), strError))
        << strError.toStdString();
    const QString strPath = dir.path() + "/dbus-1/services/QX7REngine.Application.service";
    EXPECT_EQ(CServiceRegistration::ServiceFilePath(), strPath);
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "[D-BUS Service]\nName=QX7REngine.Application\n"
                                            "Exec='/opt/z e/Engine' -Embedding\n");
    EXPECT_TRUE(QFileInfo(strPath).permissions() & QFileDevice::ReadOther);

    // A second registration replaces the file.
    ASSERT_TRUE(CServiceRegistration::Register(QStringLiteral("/usr/bin/Engine"), strError));
    // The first readAll left the file at its end, so it is opened anew to read the replacement
    // from the start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=/usr/bin/Engine -Embedding\n"));

    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

} // namespace
