/*
 * Decodes strictly as UTF-8 first and falls back only on an error.
 */
#include "SkinText.h"

#include <QStringDecoder>

QString SkinTextFromBytes(const std::string& strBytes)
{
    const QByteArrayView bytes(strBytes.data(), static_cast<qsizetype>(strBytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString strText = utf8(bytes);
    if (!utf8.hasError())
        return strText;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    // Latin-1 needs no codec lookup, so this step cannot fail.
    return QString::fromLatin1(bytes);
}
