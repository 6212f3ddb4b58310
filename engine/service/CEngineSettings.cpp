/*
 * Loads the engine's stored values into an SEngineSettings and saves single values back. Every
 * call that touches the store opens its own QSettings object, so nothing is cached between calls.
 * A read starts from the struct's initialisers and hands each one down as the default, so an
 * absent key leaves its field unchanged. The full read and the backend-only read share one helper,
 * which expects its caller to have entered the "Advanced" group.
 */
#include "CEngineSettings.h"

#include <QSettings>

#include <climits>

namespace
{

const char kCompany[] = "Zephra Inc";
const char kProgram[] = "Engine";

// An int value as the registry gives it: a stored number, or the default when absent or not
// a number.
int ReadInt(QSettings& settings, const char* pszKey, int nDefault)
{
    const QVariant value = settings.value(QLatin1String(pszKey));
    if (!value.isValid())
        return nDefault;
    bool bOk = false;
    // Going through text accepts a number and its written form alike: " 7 " gives 7, while "7.5"
    // or "abc" fails and gives the default.
    const int n = value.toString().trimmed().toInt(&bOk);
    return bOk ? n : nDefault;
}

std::string ReadString(QSettings& settings, const char* pszKey, const std::string& strDefault)
{
    const QVariant value = settings.value(QLatin1String(pszKey));
    return value.isValid() ? value.toString().toStdString() : strDefault;
}

} // namespace

int CEngineSettings::Atoi(const std::string& strText)
{
    std::size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    long long nValue = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
    {
        nValue = nValue * 10 + (strText[i] - '0');
        // Leaving at the first value above INT_MAX keeps the sum from overflowing however many
        // digits follow: it never exceeds 2147483647 * 10 + 9.
        if (nValue > INT_MAX)
            break;
    }
    // The sign is applied before the clamping, so "-2147483648" comes out exactly and
    // "-2147483649" ends at INT_MIN.
    if (bNegative)
        nValue = -nValue;
    if (nValue > INT_MAX)
        return INT_MAX;
    if (nValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(nValue);
}

void CEngineSettings::ReadBackends(QSettings& settings, SEngineSettings& s)
{
    s.strAudioBackend = ReadString(settings, "AudioBackend", s.strAudioBackend);
    s.strMixerBackend = ReadString(settings, "MixerBackend", s.strMixerBackend);
}

SEngineSettings CEngineSettings::ReadBackends()
{
    SEngineSettings s;
    QSettings settings(QString::fromLatin1(kCompany), QString::fromLatin1(kProgram));
    settings.beginGroup(QStringLiteral("Advanced"));
    ReadBackends(settings, s);
    return s;
}

SEngineSettings CEngineSettings::ReadAtStart()
{
    SEngineSettings s;
    QSettings settings(QString::fromLatin1(kCompany), QString::fromLatin1(kProgram));
    settings.beginGroup(QStringLiteral("Settings"));
    s.nHasSeenWizard = ReadInt(settings, "HasSeenWizard", s.nHasSeenWizard);
    s.strWebAddress = ReadString(settings, "WebAddress", s.strWebAddress);
    s.strSupportEmail = ReadString(settings, "SupportEmail", s.strSupportEmail);
    // Without this the next beginGroup would nest, and the keys would be looked up under
    // "Settings/Advanced".
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Advanced"));
    s.nAutoAdjustVolume = ReadInt(settings, "AutoAdjustVolume", s.nAutoAdjustVolume);
    s.nThreshold = ReadInt(settings, "Threshold", s.nThreshold);
    s.nRobustReceiver = ReadInt(settings, "RobustReceiver", s.nRobustReceiver);
    s.strLowDb = ReadString(settings, "LowdB", s.strLowDb);
    s.strHighDb = ReadString(settings, "HighdB", s.strHighDb);
    s.nAdjustInterval = ReadInt(settings, "AdjustInterval", s.nAdjustInterval);
    if (s.nAdjustInterval < 1)
        s.nAdjustInterval = 1;
    ReadBackends(settings, s);

    // Written after parsing and clamping, so the store holds the values in use: a Threshold of
    // "abc" is read as 15 and stored as 15.
    settings.setValue(QStringLiteral("Threshold"), s.nThreshold);
    settings.setValue(QStringLiteral("LowdB"), QString::fromStdString(s.strLowDb));
    settings.setValue(QStringLiteral("HighdB"), QString::fromStdString(s.strHighDb));
    settings.setValue(QStringLiteral("AdjustInterval"), s.nAdjustInterval);
    settings.endGroup();
    settings.sync();
    return s;
}

void CEngineSettings::WriteHasSeenWizard(int nValue)
{
    QSettings settings(QString::fromLatin1(kCompany), QString::fromLatin1(kProgram));
    // The slash names the same entry as group "Settings" with key "HasSeenWizard"; any non-zero
    // value is stored as 1.
    settings.setValue(QStringLiteral("Settings/HasSeenWizard"), nValue ? 1 : 0);
    settings.sync();
}

void CEngineSettings::WriteAutoAdjustVolume(int nValue)
{
    QSettings settings(QString::fromLatin1(kCompany), QString::fromLatin1(kProgram));
    settings.setValue(QStringLiteral("Advanced/AutoAdjustVolume"), nValue);
    settings.sync();
}
