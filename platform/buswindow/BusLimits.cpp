/*
 * Helpers for a program that receives bus messages: one keeps a connection reading however much is
 * waiting, one estimates the size of a message's arguments, and one finds the executable behind a
 * bus name. The estimate walks the arguments recursively, Value and Argument calling each other
 * through nested containers, and stops soon after a limit is passed. The three functions share no
 * state.
 */
#include "BusLimits.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QFileInfo>

#include <dbus/dbus.h>

#include <climits>

namespace zephra::platform
{

bool KeepBusConnectionReading(const QDBusConnection& connection)
{
    auto* pConnection = static_cast<DBusConnection*>(connection.internalPointer());
    if (!pConnection)
        return false;
    // libdbus stops reading a connection while the received messages not yet freed reach this
    // size; the largest value keeps later messages coming in behind a backlog.
    dbus_connection_set_max_received_size(pConnection, LONG_MAX);
    return true;
}

namespace
{

struct SCounter
{
    std::size_t nLimit;
    std::size_t nBytes = 0;

    // Reaching the limit exactly is not yet full: with a limit of 100, a count of 100 goes on and
    // 101 stops.
    bool Full() const { return nBytes > nLimit; }
    void Add(std::size_t n) { nBytes += n; }

    void String(const QString& str)
    {
        // A UTF-8 length is at least the number of UTF-16 units; only short ones are encoded.
        const auto nUnits = static_cast<std::size_t>(str.size());
        Add(nUnits > nLimit ? nUnits : static_cast<std::size_t>(str.toUtf8().size()));
        // Four bytes of length and the closing 0, so "abc" counts 3 + 5 = 8.
        Add(5);
    }

    void Argument(const QDBusArgument& argument)
    {
        // atEnd speaks of the container entered last, so each begin below needs its matching end
        // before the outer loop can go on behind that container.
        while (!Full() && !argument.atEnd())
        {
            switch (argument.currentType())
            {
            case QDBusArgument::BasicType:
            {
                const QVariant value = argument.asVariant();
                Value(value);
                break;
            }
            case QDBusArgument::VariantType:
            {
                QDBusVariant variant;
                argument >> variant;
                Value(variant.variant());
                break;
            }
            case QDBusArgument::ArrayType:
                argument.beginArray();
                Add(4);
                Argument(argument);
                argument.endArray();
                break;
            case QDBusArgument::StructureType:
                argument.beginStructure();
                Argument(argument);
                argument.endStructure();
                break;
            case QDBusArgument::MapType:
                argument.beginMap();
                Add(4);
                Argument(argument);
                argument.endMap();
                break;
            case QDBusArgument::MapEntryType:
                argument.beginMapEntry();
                Argument(argument);
                argument.endMapEntry();
                break;
            // An unknown type does not move the read position, so staying in the loop would never
            // end.
            default:
                return;
            }
        }
    }

    void Value(const QVariant& value)
    {
        if (Full())
            return;
        // Numbers, booleans and types not listed here count a flat 8. A string list adds nothing
        // for itself: "ab" and "c" count 7 + 6 = 13.
        const QMetaType type = value.metaType();
        if (type == QMetaType::fromType<QString>())
            String(value.toString());
        else if (type == QMetaType::fromType<QByteArray>())
            Add(static_cast<std::size_t>(value.toByteArray().size()) + 4);
        else if (type == QMetaType::fromType<QStringList>())
            for (const QString& str : value.toStringList())
            {
                if (Full())
                    break;
                String(str);
            }
        else if (type == QMetaType::fromType<QVariantList>())
            for (const QVariant& item : value.toList())
            {
                if (Full())
                    break;
                Value(item);
            }
        else if (type == QMetaType::fromType<QDBusVariant>())
        {
            Add(4);
            Value(qvariant_cast<QDBusVariant>(value).variant());
        }
        else if (type == QMetaType::fromType<QDBusObjectPath>())
            String(qvariant_cast<QDBusObjectPath>(value).path());
        else if (type == QMetaType::fromType<QDBusSignature>())
            String(qvariant_cast<QDBusSignature>(value).signature());
        else if (type == QMetaType::fromType<QDBusArgument>())
            Argument(qvariant_cast<QDBusArgument>(value));
        else
            Add(8);
    }
};

} // namespace

// A result above nLimit says only that the message is larger, not by how much: with a limit of
// 100, a first text of 200 ASCII characters gives 205 and the later arguments are not looked at.
std::size_t BusCallBytes(const QDBusMessage& message, std::size_t nLimit)
{
    SCounter counter{nLimit};
    for (const QVariant& value : message.arguments())
    {
        if (counter.Full())
            break;
        counter.Value(value);
    }
    return counter.nBytes;
}

QString BusPeerProgram(const QDBusConnection& connection, const QString& strName)
{
    if (!connection.isConnected() || strName.isEmpty())
        return QString();
    const QDBusReply<uint> pid = connection.interface()->servicePid(strName);
    if (!pid.isValid() || pid.value() == 0)
        return QString();
    // The kernel's link leads to the executable of the process; if the process has ended by now
    // there is no link and the result is empty, as for an unknown name.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid.value())).symLinkTarget();
}

} // namespace zephra::platform
