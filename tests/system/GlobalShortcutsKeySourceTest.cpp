// The GlobalShortcuts portal's client against a stand-in portal of our own
// on the session bus (the Debian 12 desktop portals cannot be driven to
// activate a shortcut headless): the session and the two shortcuts with
// their preferred triggers, activations as presses, releases and toggles,
// and the desktop's later change of the keys.
#include "system/portal/GlobalShortcutsKeySource.h"

#include "core/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "system/HotkeyMonitor.h"
#include "system/portal/GlobalShortcutsSettings.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct StandInShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(StandInShortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using namespace sayvane;
using portal::GlobalShortcutsKeySource;

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The portal's side: answers CreateSession and BindShortcuts through
// Response signals on the request objects, gives each shortcut its
// preferred trigger, and sends what the test asks for.
class StandInPortal final : public QDBusVirtualObject {
public:
    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus))
    {
        qDBusRegisterMetaType<StandInShortcut>();
        qDBusRegisterMetaType<QList<StandInShortcut>>();
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantList arguments = message.arguments();
        if (message.member() == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (message.member() == QLatin1String("ConfigureShortcuts")) {
            if (version < 2)
                return false;
            configured << arguments.value(0).value<QDBusObjectPath>().path();
            connection.send(message.createReply());
            return true;
        }
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.last());
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (message.member() == QLatin1String("CreateSession")) {
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session);
        } else if (message.member() == QLatin1String("ListShortcuts")) {
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(given));
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            ++bindCalls;
            bound.clear();
            given.clear();
            arguments.at(1).value<QDBusArgument>() >> bound;
            for (StandInShortcut& shortcut : bound) {
                // The properties' values come as variants of their own.
                for (auto it = shortcut.properties.begin(); it != shortcut.properties.end(); ++it)
                    if (it.value().canConvert<QDBusVariant>())
                        it.value() = it.value().value<QDBusVariant>().variant();
                given << StandInShortcut{
                    shortcut.id,
                    {{QStringLiteral("description"), shortcut.properties.value("description").toString()},
                     {QStringLiteral("trigger_description"),
                      shortcut.properties.value("preferred_trigger").toString()}}};
            }
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(given));
        } else {
            return false;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response =
            QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), "Response");
        response << uint(0) << results;
        m_bus.send(response);
        return true;
    }

    void emitActivation(const char* member, const QString& onSession, const char* id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QString::fromLatin1(member));
        signal << QVariant::fromValue(QDBusObjectPath(onSession)) << QString::fromLatin1(id) << qulonglong(1)
               << QVariantMap();
        m_bus.send(signal);
    }

    void emitChanged(const QString& holdTrigger)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ShortcutsChanged"));
        const QList<StandInShortcut> shortcuts{
            {GlobalShortcutsKeySource::kHoldId, {{QStringLiteral("trigger_description"), holdTrigger}}},
            {GlobalShortcutsKeySource::kToggleId, {{QStringLiteral("trigger_description"), QString()}}}};
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts);
        m_bus.send(signal);
    }

    QString session;
    QList<StandInShortcut> bound;
    // What the desktop keeps for us (ListShortcuts answers it).
    QList<StandInShortcut> given;
    int bindCalls = 0;
    uint version = 1;
    // The sessions whose shortcuts the desktop was asked to show.
    QStringList configured;

private:
    QDBusConnection m_bus;
};

class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portalBus.isConnected()) << "needs the session bus of scripts/test-session.sh";
        service = QStringLiteral("app.sayvane.test.Shortcuts%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(portalBus.registerVirtualObject(kPath, &standIn));
        ASSERT_TRUE(portalBus.registerService(service));
    }
    void TearDown() override
    {
        monitor.reset();
        portalBus.unregisterService(service);
        portalBus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in portal"));
    }

    QDBusConnection portalBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in portal"));
    StandInPortal standIn{portalBus};
    QString service;
    ManualClock clock;
    GlobalShortcutsKeySource* source = nullptr;
    std::unique_ptr<HotkeyMonitor> monitor;
    QStringList events;

    void startMonitor(const QList<KeyBinding>& bindings)
    {
        monitor = std::make_unique<HotkeyMonitor>(clock, [this] {
            auto made =
                std::make_unique<GlobalShortcutsKeySource>(QDBusConnection::sessionBus(), service, standIn.version);
            source = made.get();
            return made;
        });
        QObject::connect(monitor.get(), &HotkeyMonitor::pressed, [this] { events << "press"; });
        QObject::connect(monitor.get(), &HotkeyMonitor::released, [this] { events << "release"; });
        QObject::connect(monitor.get(), &HotkeyMonitor::toggled, [this] { events << "toggle"; });
        monitor->setBindings(bindings);
        ASSERT_TRUE(monitor->start());
        ASSERT_TRUE(test::waitUntil([this] { return source->isBound(); }, 5000));
    }
    QStringList reports(int count)
    {
        test::waitUntil([&] { return events.size() >= count; }, 3000);
        test::waitUntil([] { return false; }, 100);
        return events;
    }
};

TEST_F(GlobalShortcutsTest, BindsBothShortcutsWithThePreferredTriggers)
{
    // (The stand-in answers on this thread, so it cannot answer the probe's
    // blocking call; a bus without the portal answers none.)
    EXPECT_EQ(GlobalShortcutsKeySource::probe(QDBusConnection::sessionBus(), service + "Missing", 2000), 0u);
    ASSERT_NO_FATAL_FAILURE(
        startMonitor({*KeyBinding::parse("Ctrl+Space:hold"), *KeyBinding::parse("Super+F13:toggle")}));
    ASSERT_EQ(standIn.bound.size(), 2);
    EXPECT_EQ(standIn.bound[0].id, QLatin1String(GlobalShortcutsKeySource::kHoldId));
    EXPECT_EQ(standIn.bound[0].properties.value("description").toString(), QStringLiteral("Dictate (hold)"));
    EXPECT_EQ(standIn.bound[0].properties.value("preferred_trigger").toString(), QStringLiteral("CTRL+space"));
    EXPECT_EQ(standIn.bound[1].properties.value("description").toString(), QStringLiteral("Dictate (toggle)"));
    EXPECT_EQ(standIn.bound[1].properties.value("preferred_trigger").toString(), QStringLiteral("LOGO+F13"));
    EXPECT_EQ(source->backendInfo().name, QStringLiteral("portal"));
    EXPECT_EQ(source->backendInfo().note,
              QStringLiteral("GlobalShortcuts: Dictate (hold): CTRL+space, Dictate (toggle): LOGO+F13"));
}

TEST_F(GlobalShortcutsTest, ActivationsArePressesReleasesAndTogglesOfOurSessionOnly)
{
    ASSERT_NO_FATAL_FAILURE(startMonitor({*KeyBinding::parse("RightAlt:hold")}));
    EXPECT_FALSE(standIn.bound[0].properties.contains("preferred_trigger")) << "a modifier alone has no trigger";

    standIn.emitActivation("Activated", standIn.session, GlobalShortcutsKeySource::kHoldId);
    EXPECT_EQ(reports(1), QStringList{"press"});
    standIn.emitActivation("Deactivated", standIn.session, GlobalShortcutsKeySource::kHoldId);
    standIn.emitActivation("Activated", standIn.session, GlobalShortcutsKeySource::kToggleId);
    standIn.emitActivation("Deactivated", standIn.session, GlobalShortcutsKeySource::kToggleId);
    standIn.emitActivation("Activated", QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"),
                           GlobalShortcutsKeySource::kHoldId);
    EXPECT_EQ(reports(3), QStringList({"press", "release", "toggle"}));
}

TEST_F(GlobalShortcutsTest, TheDesktopsChangeOfTheKeysIsFollowed)
{
    ASSERT_NO_FATAL_FAILURE(startMonitor({*KeyBinding::parse("Ctrl+Space:hold")}));
    standIn.emitChanged(QStringLiteral("Meta+Z"));
    ASSERT_TRUE(test::waitUntil([this] { return source->triggersText().contains("Meta+Z"); }));
    EXPECT_EQ(source->triggersText(), QStringLiteral("Dictate (hold): Meta+Z, Dictate (toggle): no key yet"));
}

TEST_F(GlobalShortcutsTest, ALookFromOutsideShowsTheKeysTheDesktopKeepsWithoutBindingAgain)
{
    const QList<KeyBinding> bindings{*KeyBinding::parse("Ctrl+Space:hold"), *KeyBinding::parse("Super+F13:toggle")};
    ASSERT_NO_FATAL_FAILURE(startMonitor(bindings));
    const auto look = [&] {
        GlobalShortcutsKeySource check(QDBusConnection::sessionBus(), service);
        check.setListFirst(true);
        check.grab(bindings);
        EXPECT_TRUE(check.open());
        EXPECT_TRUE(check.waitForBinding(5000));
        return check.backendInfo().note;
    };
    const QString bound = QStringLiteral("GlobalShortcuts: Dictate (hold): CTRL+space, Dictate (toggle): LOGO+F13");
    EXPECT_EQ(look(), bound);
    EXPECT_EQ(standIn.bindCalls, 1);
    // A desktop that kept none: bound by the look itself.
    standIn.given.clear();
    EXPECT_EQ(look(), bound);
    EXPECT_EQ(standIn.bindCalls, 2);
}

TEST_F(GlobalShortcutsTest, ThePortalShowsItsOwnShortcutSettingsFromVersionTwoOn)
{
    ASSERT_NO_FATAL_FAILURE(startMonitor({*KeyBinding::parse("Ctrl+Space:hold")}));
    EXPECT_FALSE(GlobalShortcutsKeySource::canConfigure()) << "version 1 has no ConfigureShortcuts";
    EXPECT_FALSE(GlobalShortcutsKeySource::configure());
    monitor.reset();
    EXPECT_FALSE(GlobalShortcutsKeySource::canConfigure()) << "no source left";

    standIn.version = 2;
    ASSERT_NO_FATAL_FAILURE(startMonitor({*KeyBinding::parse("Ctrl+Space:hold")}));
    const portal::GlobalShortcutsSettings::Way way = portal::GlobalShortcutsSettings::find(
        GlobalShortcutsKeySource::canConfigure(), QStringLiteral("KDE"), QString());
    ASSERT_EQ(way.kind, portal::GlobalShortcutsSettings::Way::Kind::portal);
    ASSERT_TRUE(portal::GlobalShortcutsSettings::open(way));
    ASSERT_TRUE(test::waitUntil([this] { return !standIn.configured.isEmpty(); }, 3000));
    EXPECT_EQ(standIn.configured, QStringList{standIn.session});
}

// Without the portal's own page: KDE's shortcut settings where one of its
// programs is on PATH, started with a fixed argument and no shell.
TEST(GlobalShortcutsSettings, KdesShortcutSettingsOpenWhereItsProgramIsOnThePath)
{
    using Kind = portal::GlobalShortcutsSettings::Way::Kind;
    struct Case {
        const char* desktop;
        QStringList programs;
        Kind kind;
        const char* program;
    };
    const Case cases[] = {
        {"KDE", {"systemsettings", "kcmshell5"}, Kind::program, "systemsettings"},
        {"KDE", {"kcmshell5"}, Kind::program, "kcmshell5"},
        {"ubuntu:KDE", {"kcmshell6"}, Kind::program, "kcmshell6"},
        {"KDE", {}, Kind::none, ""},
        {"GNOME", {"systemsettings"}, Kind::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.desktop, c.programs.join(' ')).toStdString());
        QTemporaryDir bin;
        for (const QString& name : c.programs) {
            QFile script(bin.filePath(name));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.called\"\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        const auto way = portal::GlobalShortcutsSettings::find(false, QString::fromLatin1(c.desktop),
                                                               QStringLiteral("relative/bin:") + bin.path());
        EXPECT_EQ(way.kind, c.kind);
        if (c.kind != Kind::program)
            continue;
        EXPECT_EQ(way.program, bin.filePath(QString::fromLatin1(c.program)));
        ASSERT_TRUE(portal::GlobalShortcutsSettings::open(way));
        QFile called(way.program + QStringLiteral(".called"));
        ASSERT_TRUE(test::waitUntil([&] { return called.exists() && called.size() > 0; }, 5000));
        ASSERT_TRUE(called.open(QIODevice::ReadOnly));
        EXPECT_EQ(called.readAll(), QByteArray("kcm_keys\n"));
    }
}

TEST(GlobalShortcutsKeySource, TriggersInThePortalsSyntax)
{
    EXPECT_EQ(GlobalShortcutsKeySource::triggerOf(*KeyBinding::parse("Ctrl+Alt+D")), QStringLiteral("CTRL+ALT+d"));
    EXPECT_EQ(GlobalShortcutsKeySource::triggerOf(*KeyBinding::parse("Pause")), QStringLiteral("Pause"));
    EXPECT_EQ(GlobalShortcutsKeySource::triggerOf(*KeyBinding::parse("LeftCtrl")), QString());
    EXPECT_EQ(GlobalShortcutsKeySource::triggerOf(*KeyBinding::parse("Button8")), QString());
}

}  // namespace
