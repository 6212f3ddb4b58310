/*
 * Converts between stored bytes and displayed text, trying UTF-8 first.
 */
#include "BytesText.h"

#include <QStringDecoder>

QString TextFromBytes(const std::string& strBytes)
{
    const QByteArrayView bytes(strBytes.data(), static_cast<qsizetype>(strBytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strText = utf8(bytes);
    // The decoding runs when its result becomes a QString, so the error can be asked for only
    // after that.
    if (!utf8.hasError())
        return strText;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

std::string BytesFromText(const QString& strText, const std::string& strOriginal)
{
    if (!strOriginal.empty() && TextFromBytes(strOriginal) == strText)
        return strOriginal;
    return strText.toUtf8().toStdString();
}
