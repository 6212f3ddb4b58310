/*
 * Converts the user dialog's dates between typed text and OLE day numbers, and capitalizes names.
 * CheckBirthDate builds on ParseUsDate and adds the test against the current time. Both directions
 * count from the same OleEpoch, so a parsed date formats back to the same day.
 */
#include "UserInfoRules.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace
{

const QDate& OleEpoch()
{
    static const QDate s_epoch(1899, 12, 30);
    return s_epoch;
}

} // namespace

std::optional<double> ParseUsDate(const QString& strText)
{
    const QString strDate = strText.trimmed();
    int fields[3] = {0, 0, 0};
    int nDigits[3] = {0, 0, 0};
    int nField = 0;
    QChar separator;
    for (const QChar c : strDate)
    {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        {
            // Four digits at most also keep the int fields far from overflow.
            if (++nDigits[nField] > 4)
                return std::nullopt;
            fields[nField] = fields[nField] * 10 + (c.unicode() - '0');
            continue;
        }
        const bool bSeparator =
            c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
        // One kind of separator, each between two numbers.
        if (!bSeparator || nDigits[nField] == 0 || nField == 2 ||
            (!separator.isNull() && c != separator))
            return std::nullopt;
        separator = c;
        ++nField;
    }
    if (nField != 2 || nDigits[2] == 0)
        return std::nullopt;

    int nYear = fields[2];
    // The digit count decides, not the value: "29" gives 2029 and "30" gives 1930, but "030" is
    // refused.
    if (nDigits[2] <= 2)
        nYear += nYear < 30 ? 2000 : 1900;
    else if (nYear < 100)
        return std::nullopt;
    const QDate date(nYear, fields[0], fields[1]);
    if (!date.isValid())
        return std::nullopt;
    // 1/1/1900 gives 2.
    return static_cast<double>(OleEpoch().daysTo(date));
}

QString FormatOleDate(double dtDate)
{
    // NaN, infinity and huge values must go before the cast, which is undefined for a double that
    // does not fit.
    if (!std::isfinite(dtDate) || std::fabs(dtDate) > 3e6)
        return QString();
    // Truncation goes toward zero because the fraction of a negative OLE date still counts forward
    // in its day: -1.25 is day -1.
    const QDate date = OleEpoch().addDays(static_cast<qint64>(std::trunc(dtDate)));
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

std::optional<double> CheckBirthDate(const QString& strText, std::int64_t nNow)
{
    const std::optional<double> dtDate = ParseUsDate(strText);
    if (!dtDate)
        return std::nullopt;
    const QDate date = OleEpoch().addDays(static_cast<qint64>(*dtDate));
    const QDateTime start(date, QTime(0, 0), QTimeZone::systemTimeZone());
    // Today passes, since its midnight is already over; tomorrow is refused.
    if (start.toSecsSinceEpoch() > nNow)
        return std::nullopt;
    return dtDate;
}

bool CapitalizeFirstLetter(QString& strText)
{
    if (strText.isEmpty() || !strText.at(0).isLower())
        return false;
    const QChar upper = strText.at(0).toUpper();
    // Some lower-case letters, such as "ß", have no single upper-case character and stay as they
    // are.
    if (upper == strText.at(0))
        return false;
    strText[0] = upper;
    return true;
}
