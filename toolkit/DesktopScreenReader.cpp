// The desktop's word is org.a11y.Status ScreenReaderEnabled, which GNOME and
// KDE set when the player turns a screen reader on. From at-spi2-core 2.61
// (Debian testing) the launcher has no such property; there IsEnabled is
// true only while an assistive technology has registered for events, and is
// the best word left. Before it, IsEnabled is no word at all: GNOME keeps
// it on for every player.
#include "toolkit/DesktopScreenReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

QDBusMessage AskStatus(const QDBusConnection& bus, const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << property;
    get.setAutoStartService(false);
    return bus.call(get, QDBus::Block, 500);
}

bool IsTrue(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

bool DesktopScreenReaderOn(const QDBusConnection& bus)
{
    const QDBusMessage reader = AskStatus(bus, QStringLiteral("ScreenReaderEnabled"));
    if (reader.type() == QDBusMessage::ReplyMessage)
        return IsTrue(reader);
    // GDBus answers a property it lacks with InvalidArgs; D-Bus's own name
    // for that answer is UnknownProperty.
    const QString error = reader.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")
        || error == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty"))
        return IsTrue(AskStatus(bus, QStringLiteral("IsEnabled")));
    return false;
}
