#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <cstddef>

namespace zephra::platform
{

// The largest call that any method of our bus objects takes: a code message carries at most a
// few hundred bytes, a registration a name of at most 255. Larger calls are refused with
// kBusLimitsExceeded (the connection stays).
inline constexpr std::size_t kMaxBusCallBytes = 64 * 1024;
// The error of a call past a bound (this size, the engine's objects and windows per connection).
inline constexpr char kBusLimitsExceeded[] = "org.freedesktop.DBus.Error.LimitsExceeded";

// libdbus stops reading a connection while the messages it has read and not yet freed exceed a
// bound (63 MiB by default), and starts again from the thread that frees the last of them. Under
// QtDBus that is the wrong thread for the connection's socket notifier, which then never reads
// again: one large message from anyone deafens the program. This lifts the bound, so reading is
// never paused; the size of each message stays bounded by the bus (128 MiB). False when the
// connection has no libdbus connection (not connected).
bool KeepBusConnectionReading(const QDBusConnection& connection);

// The bytes the call's arguments take on the bus (strings and arrays by their length, at least
// their number of characters), counted up to a little past nLimit.
std::size_t BusCallBytes(const QDBusMessage& message, std::size_t nLimit = kMaxBusCallBytes);

// The program file of the process behind a bus name (the bus's process id, then /proc); empty
// when the bus or the system does not tell.
QString BusPeerProgram(const QDBusConnection& connection, const QString& strName);

} // namespace zephra::platform
