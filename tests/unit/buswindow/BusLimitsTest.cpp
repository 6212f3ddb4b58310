/*
 * Builds D-Bus calls from a table of argument lists, measures each with BusCallBytes and checks on
 * which side of kMaxBusCallBytes the count lands. A last call, holding far more data than the
 * limit, checks that the measuring itself stops early.
 */
#include "buswindow/BusLimits.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace
{

using zephra::platform::BusCallBytes;
using zephra::platform::kMaxBusCallBytes;

QVariant Variant(const QVariant& value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

TEST(BusLimits, CountsEveryCarrierOfBytesAndStopsPastTheLimit)
{
    const QString strBig(static_cast<qsizetype>(kMaxBusCallBytes), QLatin1Char('x'));
    struct SRow
    {
        const char* pszName;
        QVariantList args;
        bool bOver;
    };
    // The non-ASCII row has half the limit in characters, but U+00E9 takes two bytes in UTF-8,
    // which makes the full limit. The small strings hold only half the limit in letters (a quarter
    // of it times two), so what each string costs besides its letters must be counted too.
    const SRow rows[] = {
        {"a registration", {QVariant(4711), QStringLiteral("ZPR V1.00"), false, false}, false},
        {"a code message", {1u, 0u, QByteArray(256, 'c')}, false},
        {"no arguments", {}, false},
        {"a large string", {QVariant(1), strBig}, true},
        {"non-ASCII text by its UTF-8 bytes",
         {QString(static_cast<qsizetype>(kMaxBusCallBytes / 2), QChar(0x00E9))},
         true},
        {"a large byte array", {QByteArray(static_cast<qsizetype>(kMaxBusCallBytes), 'b')}, true},
        {"a string in a variant in a list",
         {QVariant(1), QVariant::fromValue(QVariantList{Variant(1), Variant(strBig)})},
         true},
        {"many small strings",
         {QVariant::fromValue(
             QStringList(static_cast<qsizetype>(kMaxBusCallBytes / 4), QStringLiteral("ab")))},
         true},
        {"an object path", {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/a/b")))}, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("a.b"), QStringLiteral("/"), QStringLiteral("a.b"), QStringLiteral("M"));
        call.setArguments(row.args);
        EXPECT_EQ(BusCallBytes(call) > kMaxBusCallBytes, row.bOver) << BusCallBytes(call);
    }

    // Counting ends a little past the limit, not at the end of a huge call.
    QDBusMessage huge = QDBusMessage::createMethodCall(QStringLiteral("a.b"), QStringLiteral("/"),
                                                       QStringLiteral("a.b"), QStringLiteral("M"));
    // The copies share one buffer, so the list is cheap to build. Each element adds at least the
    // whole limit, so a result below three limits means that no third string was counted.
    huge.setArguments(QVariantList(100000, QVariant(strBig)));
    EXPECT_LT(BusCallBytes(huge), 3 * kMaxBusCallBytes);
}

} // namespace
