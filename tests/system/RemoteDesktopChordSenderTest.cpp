// The RemoteDesktop portal's chord sender against a stand-in portal on a
// session bus of the test's own: the session it asks for (keyboard only,
// persist mode 2), the restore token kept for the user alone and offered at
// the next start, the keys one after the other, and what it does when the
// desktop refuses, is not ready yet, or ends the session.
#include "system/portal/RemoteDesktopChordSender.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/PrivateBus.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace sayvane {
namespace {

using namespace std::chrono_literals;
using Chord = InputInjector::Chord;
using State = portal::RemoteDesktopChordSender::State;

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// What the stand-in was asked, and how it answers Start.
struct PortalScript {
    uint version = 2;
    // The answer codes of Start, one per call (0 when the list runs out).
    std::deque<uint> startCodes;
    uint devices = 1;
    QString token = QStringLiteral("token-1");
    QList<QPair<QString, QVariantMap>> calls;
    QList<QPair<int, uint>> keys;
    QStringList closedSessions;
};

class PortalSession : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    PortalSession(QObject* parent, PortalScript& script, QString path)
        : QDBusAbstractAdaptor(parent), m_script(script), m_path(std::move(path))
    {}

public slots:
    void Close() { m_script.closedSessions << m_path; }

private:
    PortalScript& m_script;
    QString m_path;
};

class RemoteDesktopStandIn : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)

public:
    RemoteDesktopStandIn(QObject* parent, QDBusConnection bus, PortalScript& script)
        : QDBusAbstractAdaptor(parent), m_bus(bus), m_script(script)
    {}
    uint version() const { return m_script.version; }
    uint availableDeviceTypes() const { return 7; }

    // The desktop ends a session (the user stopped it, the portal went).
    void endSession(const QString& path)
    {
        m_bus.send(
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"))
            << QVariantMap());
    }
    QString lastSession() const { return m_lastSession; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message)
    {
        m_script.calls.append({QStringLiteral("CreateSession"), options});
        const QString session = kPortalPath + QStringLiteral("/session/") + senderPart(message) + QLatin1Char('/')
            + options.value(QStringLiteral("session_handle_token")).toString();
        auto* object = new QObject(this);
        new PortalSession(object, m_script, session);
        m_bus.registerObject(session, object);
        m_lastSession = session;
        return answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath&, const QVariantMap& options, const QDBusMessage& message)
    {
        m_script.calls.append({QStringLiteral("SelectDevices"), options});
        return answer(message, options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options,
                          const QDBusMessage& message)
    {
        m_script.calls.append({QStringLiteral("Start"), options});
        uint code = 0;
        if (!m_script.startCodes.empty()) {
            code = m_script.startCodes.front();
            m_script.startCodes.pop_front();
        }
        QVariantMap results{{QStringLiteral("devices"), m_script.devices}};
        if (!m_script.token.isEmpty())
            results.insert(QStringLiteral("restore_token"), m_script.token);
        return answer(message, options, code, code == 0 ? results : QVariantMap());
    }
    void NotifyKeyboardKeysym(const QDBusObjectPath&, const QVariantMap&, int keysym, uint state)
    {
        m_script.keys.append({keysym, state});
    }

private:
    static QString senderPart(const QDBusMessage& message)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }
    // The request object, and its Response a moment after the reply.
    QDBusObjectPath answer(const QDBusMessage& message, const QVariantMap& options, uint code, QVariantMap results)
    {
        const QString request = kPortalPath + QStringLiteral("/request/") + senderPart(message) + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        QDBusConnection bus = m_bus;
        QTimer::singleShot(10, this, [bus, request, code, results]() mutable {
            bus.send(QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                QStringLiteral("Response"))
                     << code << results);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_bus;
    PortalScript& m_script;
    QString m_lastSession;
};

class RemoteDesktopChordSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "needs dbus-daemon";
        portalBus = bus.connect();
        senderBus = bus.connect();
        standIn = new RemoteDesktopStandIn(&portalObject, portalBus, script);
        ASSERT_TRUE(portalBus.registerObject(kPortalPath, &portalObject));
        ASSERT_TRUE(portalBus.registerService(kPortal));
        tokenFile = state.filePath(QStringLiteral("Sayvane/remote-desktop-token"));
    }

    // A sender as the loader makes it for a portal of this version (its
    // probe blocks, so it cannot ask a stand-in on this thread).
    std::unique_ptr<portal::RemoteDesktopChordSender> start()
    {
        auto sender = std::make_unique<portal::RemoteDesktopChordSender>(
            senderBus, script.version, tokenFile, clock, portal::RemoteDesktopChordSender::kModifierHold);
        settleOn(*sender);
        return sender;
    }
    // Until the sender has its answer, or waits for the time to ask again
    // after a Start asked from now on.
    void settleOn(const portal::RemoteDesktopChordSender& sender)
    {
        const qsizetype startsBefore = startCalls();
        test::waitUntil(
            [&] {
                const bool waitsToRetry = startCalls() > startsBefore
                    && script.calls.last().first == QLatin1String("Start") && clock.activeTimerCount() > 0;
                return sender.state() != State::idle && (sender.state() != State::opening || waitsToRetry);
            },
            3000);
    }
    qsizetype startCalls() const
    {
        return std::count_if(script.calls.cbegin(), script.calls.cend(),
                             [](const auto& call) { return call.first == QLatin1String("Start"); });
    }
    QVariantMap optionsOf(const QString& method, int nth = 0) const
    {
        int seen = 0;
        for (const auto& [name, options] : script.calls)
            if (name == method && seen++ == nth)
                return options;
        return {};
    }
    QList<QPair<int, uint>> keysAfterWarmUp() const { return script.keys.mid(2); }

    test::PrivateBus bus;
    QDBusConnection portalBus{QString()};
    QDBusConnection senderBus{QString()};
    QObject portalObject;
    RemoteDesktopStandIn* standIn = nullptr;
    PortalScript script;
    QTemporaryDir state;
    QString tokenFile;
    ManualClock clock;
};

constexpr int kControl = 0xffe3, kShift = 0xffe1, kV = 0x76;

TEST_F(RemoteDesktopChordSenderTest, AsksForAKeyboardOnceAndKeepsTheTokenForTheNextStart)
{
    {
        auto sender = start();
        ASSERT_EQ(sender->state(), State::started);
        EXPECT_TRUE(sender->ready());
        const QVariantMap select = optionsOf(QStringLiteral("SelectDevices"));
        EXPECT_EQ(select.value(QStringLiteral("types")).toUInt(), 1u) << "the keyboard alone";
        EXPECT_EQ(select.value(QStringLiteral("persist_mode")).toUInt(), 2u) << "until the user revokes it";
        EXPECT_FALSE(select.contains(QStringLiteral("restore_token"))) << "none kept yet";
    }
    EXPECT_EQ(test::readFile(tokenFile), QByteArray("token-1"));
    EXPECT_EQ(test::fileMode(tokenFile) & 077, 0) << "for the user alone";
    EXPECT_TRUE(test::waitUntil([&] { return script.closedSessions.size() == 1; }, 2000))
        << "the session goes with the sender";

    script.token = QStringLiteral("token-2");
    auto again = start();
    ASSERT_EQ(again->state(), State::started);
    EXPECT_EQ(optionsOf(QStringLiteral("SelectDevices"), 1).value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("token-1"));
    EXPECT_EQ(test::readFile(tokenFile), QByteArray("token-2")) << "each start hands out a new token";
}

// A link as the token file must neither send its target's content to the
// portal nor have the new token written over the target.
TEST_F(RemoteDesktopChordSenderTest, ATokenFileThatIsALinkIsRemovedNotFollowed)
{
    const QString secret = state.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(test::writeFile(secret, "the user's secret", 0600));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tokenFile).absolutePath()));
    ASSERT_TRUE(test::makeLink(secret, tokenFile));

    auto sender = start();
    ASSERT_EQ(sender->state(), State::started);
    EXPECT_FALSE(optionsOf(QStringLiteral("SelectDevices")).contains(QStringLiteral("restore_token")));
    EXPECT_EQ(test::readFile(secret), QByteArray("the user's secret"));
    EXPECT_FALSE(QFileInfo(tokenFile).isSymLink());
    EXPECT_EQ(test::readFile(tokenFile), QByteArray("token-1"));
    EXPECT_EQ(test::fileMode(tokenFile), 0600);
    EXPECT_EQ(test::logMessages().filter(QStringLiteral("removed a symbolic link where a private file belongs")).size(),
              1);
}

TEST_F(RemoteDesktopChordSenderTest, AnExistingTokenFileOpenToOthersIsMadeOwnerOnlyAndStillUsed)
{
    ASSERT_TRUE(test::writeFile(tokenFile, "token-0", 0644));
    auto sender = start();
    EXPECT_EQ(optionsOf(QStringLiteral("SelectDevices")).value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("token-0"));
    EXPECT_EQ(test::fileMode(tokenFile), 0600);
    EXPECT_EQ(test::logMessages().filter(QStringLiteral("was open to others (mode 0644): made owner-only")).size(), 1);
}

TEST_F(RemoteDesktopChordSenderTest, SendsTheKeysOfAChordInOrderAfterOneThrownAwayShift)
{
    auto sender = start();
    ASSERT_TRUE(sender->ready());
    ASSERT_TRUE(test::waitUntil([&] { return script.keys.size() == 2; }, 2000));
    EXPECT_EQ(script.keys, (QList<QPair<int, uint>>{{kShift, 1}, {kShift, 0}}));

    // The modifiers stay down a while after the key: the portal's answers
    // do not say the desktop has handled a key.
    std::optional<bool> sent;
    sender->send(Chord::ctrlShiftV, [&](bool went) { sent = went; });
    ASSERT_TRUE(test::waitUntil([&] { return script.keys.size() == 6; }, 2000));
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(keysAfterWarmUp(), (QList<QPair<int, uint>>{{kControl, 1}, {kShift, 1}, {kV, 1}, {kV, 0}}));
    EXPECT_FALSE(sent.has_value());
    clock.advance(portal::RemoteDesktopChordSender::kModifierHold);
    ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }, 2000));
    EXPECT_TRUE(*sent);
    EXPECT_EQ(keysAfterWarmUp(),
              (QList<QPair<int, uint>>{{kControl, 1}, {kShift, 1}, {kV, 1}, {kV, 0}, {kShift, 0}, {kControl, 0}}));
}

TEST_F(RemoteDesktopChordSenderTest, WhatTheDesktopAnswersDecidesWhetherItAsksAgain)
{
    struct Case {
        const char* name;
        std::deque<uint> startCodes;
        uint devices;
        uint version;
        State state;
        int sessions;
    };
    const Case cases[] = {
        {"allowed", {}, 1, 2, State::started, 1},
        {"a portal without persist mode", {}, 1, 1, State::started, 1},
        {"the user says no", {1}, 1, 2, State::refused, 1},
        {"allowed without the keyboard", {}, 0, 2, State::refused, 1},
        {"no screens known yet, then allowed", {2, 2}, 1, 2, State::started, 3},
        {"an error that stays", {2, 2, 2, 2, 2, 2, 2, 2, 2}, 1, 2, State::failed, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.calls.clear();
        script.startCodes = c.startCodes;
        script.devices = c.devices;
        script.version = c.version;
        auto sender = start();
        for (int i = 0; i < 10 && sender->state() == State::opening; ++i) {
            clock.advance(portal::RemoteDesktopChordSender::kRetryDelay);
            settleOn(*sender);
        }
        EXPECT_EQ(sender->state(), c.state);
        EXPECT_EQ(sender->ready(), c.state == State::started);
        int sessions = 0;
        for (const auto& call : script.calls)
            sessions += call.first == QLatin1String("CreateSession");
        EXPECT_EQ(sessions, c.sessions);
        EXPECT_EQ(optionsOf(QStringLiteral("SelectDevices")).contains(QStringLiteral("persist_mode")), c.version >= 2);
        EXPECT_EQ(sender->backendInfo().isAvailable(), c.state == State::started);
        std::optional<bool> sent;
        sender->send(Chord::ctrlV, [&](bool went) { sent = went; });
        test::waitUntil(
            [&] {
                clock.advance(portal::RemoteDesktopChordSender::kModifierHold);
                return sent.has_value();
            },
            2000);
        EXPECT_EQ(sent, c.state == State::started);
    }
}

// `sayvane --check` makes a sender and never asks: it tells the last answer,
// and "asks once" only where the desktop handed out a token.
TEST_F(RemoteDesktopChordSenderTest, AProcessThatDoesNotAskTellsTheLastAnswer)
{
    const auto checked = [&] {
        // Never turning the event loop, as --check does not.
        return portal::RemoteDesktopChordSender(senderBus, script.version, tokenFile, clock).backendInfo().describe();
    };
    EXPECT_EQ(checked(),
              QStringLiteral("portal (the RemoteDesktop portal; the desktop asks to allow remote control, "
                             "or says it started, at every start)"));

    script.startCodes = {1};
    EXPECT_EQ(start()->state(), State::refused);
    EXPECT_EQ(checked(), QStringLiteral("none — remote control was refused; asked again at the next start"));

    // Allowed at the next start, with a token kept.
    script.startCodes = {};
    EXPECT_EQ(start()->state(), State::started);
    EXPECT_EQ(checked(),
              QStringLiteral("portal (the RemoteDesktop portal; the desktop asks once and keeps the "
                             "answer)"));
}

TEST_F(RemoteDesktopChordSenderTest, ASessionTheDesktopEndsIsAskedForAgainUnlessItKeepsEnding)
{
    auto sender = start();
    ASSERT_TRUE(sender->ready());
    clock.advance(portal::RemoteDesktopChordSender::kShortestSession);
    standIn->endSession(standIn->lastSession());
    ASSERT_TRUE(test::waitUntil([&] { return optionsOf(QStringLiteral("CreateSession"), 1).size() > 0; }, 2000));
    ASSERT_TRUE(test::waitUntil([&] { return sender->ready(); }, 2000));

    // Ended again at once: the desktop does not want it.
    standIn->endSession(standIn->lastSession());
    ASSERT_TRUE(test::waitUntil([&] { return !sender->ready(); }, 2000));
    EXPECT_EQ(sender->state(), State::failed);
    test::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(optionsOf(QStringLiteral("CreateSession"), 2).isEmpty());
}

}  // namespace
}  // namespace sayvane

#include "RemoteDesktopChordSenderTest.moc"
