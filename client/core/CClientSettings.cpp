/*
 * Reads the client's settings, filling in a default for each missing key, and builds the update
 * question from them. The same placeholder host serves as the FTP default and as the test for
 * whether the question gets its note.
 */
#include "CClientSettings.h"

#include "Text.h"
#include "UserGuide.h"

#include <QSettings>

CClientSettings CClientSettings::Read()
{
    QSettings settings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"));
    settings.beginGroup(QStringLiteral("Settings"));
    CClientSettings values;
    values.strHomePage = settings.value(QStringLiteral("HomePage"), QLatin1String(kDefaultHomePage))
                             .toString()
                             .toStdString();
    std::string strGuide = UserGuideUrl();
    if (strGuide.empty())
        strGuide = values.strHomePage + "/help";
    values.strHelpBase =
        settings.value(QStringLiteral("HelpBase"), QString::fromStdString(strGuide))
            .toString()
            .toStdString();
    values.strFtpServer =
        settings.value(QStringLiteral("FtpServer"), QLatin1String(kDefaultFtpServer))
            .toString()
            .toStdString();
    return values;
}

std::string CClientSettings::FileName()
{
    return QSettings(QStringLiteral("Zephra Inc"), QStringLiteral("Zephra"))
        .fileName()
        .toStdString();
}

bool CClientSettings::IsPlaceholderFtpServer(const std::string& strServer)
{
    // Blanks and the port are cut off before the comparison: " FTP.zephra-inc.example:2121" still
    // counts as the placeholder.
    const QString strHost =
        QString::fromStdString(strServer).trimmed().section(QLatin1Char(':'), 0, 0);
    return strHost.compare(QLatin1String(kDefaultFtpServer), Qt::CaseInsensitive) == 0;
}

std::string CClientSettings::UpdateQuestion(const std::string& strQuestion) const
{
    if (!IsPlaceholderFtpServer(strFtpServer))
        return strQuestion;
    return strQuestion + "\n\n" + FormatText(kTextPlaceholderQuestion, {strFtpServer, FileName()});
}
