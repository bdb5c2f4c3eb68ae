// The desktop's answer to "does a screen reader run?", asked of a stand-in
// accessibility bus launcher on a private bus: launchers before and after
// at-spi2-core 2.61, which dropped ScreenReaderEnabled, and none at all.
#include "toolkit/DesktopScreenReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

namespace {

// org.a11y.Status with the properties given; any other is refused as GDBus
// refuses it (InvalidArgs), which is what at-spi2-core 2.62 answers.
class Launcher final : public QDBusVirtualObject {
public:
    // Each entry of status maps a property name to the boolean it answers. A name missing from the
    // map gets an error reply, not false, so a test row can tell a property that is off from one
    // that does not exist.
    explicit Launcher(QMap<QString, bool> status) : status_(std::move(status)) {}
    QString introspect(const QString& /*path*/) const override { return {}; }
    // Returning false for anything but Properties.Get leaves that message to QtDBus's own
    // handling. Every Get is answered with exactly one reply, a value or an error, before true is
    // returned.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")
            || message.member() != QLatin1String("Get"))
            return false;
        // value() gives an empty QVariant when an argument is missing, so a Get with too few
        // arguments reads as an empty name and ends in the error branch.
        const QString interface = message.arguments().value(0).toString();
        const QString property = message.arguments().value(1).toString();
        // The interface must match too, so a Get of a listed property on any other interface gets
        // the same InvalidArgs error.
        if (interface == QLatin1String("org.a11y.Status") && status_.contains(property))
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(status_[property]))));
        else
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                         QStringLiteral("No such property")));
        return true;
    }

private:
    // Filled once by the constructor and only read afterwards, from the thread the object is moved
    // to.
    QMap<QString, bool> status_;
};

} // namespace

// Runs a dbus-daemon of its own, so each row's launcher and question stay off the user's session
// bus.
class TestDesktopScreenReader : public QObject {
    Q_OBJECT

    QProcess daemon_;
    QString address_;

private slots:
    void initTestCase()
    {
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (dbus.isEmpty())
            QSKIP("dbus-daemon is not installed (scripts/setup.sh installs it)");
        // --nofork keeps the daemon in the process QProcess started, so kill() in cleanupTestCase
        // stops the daemon itself. --print-address=1 writes its address as one line on standard
        // output.
        daemon_.start(dbus,
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        QVERIFY(daemon_.waitForStarted());
        // Polls with events processed until a whole line is readable, failing after QTRY's default
        // timeout.
        QTRY_VERIFY(daemon_.canReadLine());
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }

    void cleanupTestCase()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // The on properties answer true and the off properties answer false; a property in neither
    // list is refused. For example, "no switch, a reader listens" gives the map {IsEnabled: true},
    // ScreenReaderEnabled is refused, and true is expected.
    void theDesktopSaysWhetherAScreenReaderRuns_data()
    {
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("off");
        QTest::addColumn<bool>("screenReader");
        const QString reader = QStringLiteral("ScreenReaderEnabled");
        const QString bus = QStringLiteral("IsEnabled");
        QTest::newRow("the desktop's screen reader switch on")
            << true << QStringList {reader, bus} << QStringList {} << true;
        // GNOME keeps the bus on for everyone: that says nothing of a reader.
        QTest::newRow("the switch off, the bus on")
            << true << QStringList {bus} << QStringList {reader} << false;
        QTest::newRow("no switch (at-spi2-core 2.61), a reader listens")
            << true << QStringList {bus} << QStringList {} << true;
        QTest::newRow("no switch, none listens")
            << true << QStringList {} << QStringList {bus} << false;
        // No object is registered and no name is owned, so the question has no one to answer it.
        QTest::newRow("no launcher") << false << QStringList {} << QStringList {} << false;
    }

    void theDesktopSaysWhetherAScreenReaderRuns()
    {
        QFETCH(bool, launcher);
        QFETCH(QStringList, on);
        QFETCH(QStringList, off);
        QFETCH(bool, screenReader);
        QMap<QString, bool> status;
        for (const QString& property : on)
            status[property] = true;
        // Applied after on, so a name in both lists would answer false.
        for (const QString& property : off)
            status[property] = false;

        // The launcher answers from a thread of its own, since the question
        // blocks the thread that asks it.
        QThread thread;
        // fake has no parent, which moveToThread needs. The guard below is declared later and so
        // runs first: it unregisters fake and stops the thread before fake and thread are
        // destroyed.
        Launcher fake(status);
        fake.moveToThread(&thread);
        thread.start();
        // The data tag goes into the connection names because connectToBus returns the existing
        // connection when a name is reused. Each row therefore gets fresh connections, and
        // disconnecting at its end frees the names.
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        QDBusConnection service =
            QDBusConnection::connectToBus(address_, QStringLiteral("launcher ") + tag);
        QDBusConnection player =
            QDBusConnection::connectToBus(address_, QStringLiteral("player ") + tag);
        const auto cleanup = qScopeGuard([&] {
            service.unregisterService(QStringLiteral("org.a11y.Bus"));
            service.unregisterObject(QStringLiteral("/org/a11y/bus"));
            QDBusConnection::disconnectFromBus(service.name());
            QDBusConnection::disconnectFromBus(player.name());
            thread.quit();
            thread.wait();
        });
        QVERIFY(service.isConnected() && player.isConnected());
        if (launcher) {
            // The object is registered before the name is claimed, so a question sent to
            // org.a11y.Bus never reaches the launcher before its object exists.
            QVERIFY(service.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &fake));
            QVERIFY(service.registerService(QStringLiteral("org.a11y.Bus")));
        }

        QCOMPARE(DesktopScreenReaderOn(player), screenReader);
    }
};

QTEST_GUILESS_MAIN(TestDesktopScreenReader)
#include "tst_desktopscreenreader.moc"
