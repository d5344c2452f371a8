// The dictation trigger: what Press, Release, Toggle and Cancel do to the
// shell's dictation, the service on a private session bus (names, methods,
// a second owner), what the command line asks for, and the shell on a
// desktop without a tray.
#include "AppShellFixture.h"

#include "app/CommandLine.h"
#include "app/SenderRateLimit.h"
#include "app/TriggerService.h"
#include "core/ManualClock.h"
#include "core/UserDefaults.h"
#include "support/LogLines.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

using namespace std::chrono_literals;

namespace sayvane::test {
namespace {

using Activation = KeyEventSource::Activation;

class TriggerShellTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        Config c = Config::defaults();
        c.playSoundCues = true;
        c.maxDictationSeconds = 60;
        writeConfig(c);
    }
    void trigger(Activation activation)
    {
        app->activate(activation);
        QCoreApplication::processEvents();
    }
};

TEST_F(TriggerShellTest, PressAndReleaseDictateEvenWhenTheKeysCannotBeHeard)
{
    platform.permissions->trusted = false;
    launch();
    ASSERT_FALSE(hotkey().isListening());
    trigger(Activation::press);
    EXPECT_TRUE(dictation().isDictating());
    clock.advance(1000ms);
    trigger(Activation::release);
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(engine->requests.size(), 1u);
}

TEST_F(TriggerShellTest, AToggleDictatesAsInToggleModeWhateverTheConfiguredMode)
{
    Config c = Config::defaults();
    c.activationMode = ActivationMode::hold;
    c.minHoldSeconds = 5;
    c.maxDictationSeconds = 60;
    writeConfig(c);
    launch();

    trigger(Activation::toggle);
    EXPECT_TRUE(dictation().isDictating());
    clock.advance(1000ms);
    trigger(Activation::toggle);
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(engine->requests.size(), 1u) << "no minimum hold for a toggled dictation";

    // It stops by itself at the cap, as in toggle mode.
    clock.advance(1000ms);
    trigger(Activation::toggle);
    clock.advance(60000ms);
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_EQ(engine->requests.size(), 2u);
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("dictation: auto-stopped")),
              QStringList{QStringLiteral("dictation: auto-stopped at 60s cap")});

    // The key itself still holds to dictate.
    pressKey();
    clock.advance(6000ms);
    releaseKey();
    EXPECT_EQ(engine->requests.size(), 3u);
}

TEST_F(TriggerShellTest, CancelEndsARecordingAsEscapeDoesAndNothingElse)
{
    launch();
    trigger(Activation::cancel);
    EXPECT_TRUE(sounds.isEmpty());

    trigger(Activation::toggle);
    ASSERT_TRUE(dictation().isDictating());
    trigger(Activation::cancel);
    EXPECT_FALSE(dictation().isDictating());
    EXPECT_FALSE(recorder->recording);
    EXPECT_EQ(pillText(), QStringLiteral("Cancelled"));
    EXPECT_EQ(sounds, (QStringList{QStringLiteral("Pop"), QStringLiteral("Bottle")}));
    EXPECT_TRUE(engine->requests.empty());
}

TEST_F(TriggerShellTest, WithoutATraySayvaneSaysSoOnceAndOpensSettingsAtTheFirstStartOnly)
{
    struct Case {
        const char* name;
        // When a tray host turns up (ms after launch; -1: never).
        int trayAtMs;
        bool told;
    };
    // In this order: the last start is a later one without a tray.
    for (const Case& c : {Case{"never", -1, true}, Case{"a few seconds late", 2000, false},
                          Case{"never, at a later start", -1, false}}) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        trayShown = false;
        UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
        launch();
        if (c.trayAtMs >= 0) {
            clock.advance(std::chrono::milliseconds(c.trayAtMs));
            trayShown = true;
        }
        clock.advance(AppDelegate::kTrayHostGrace);
        clock.advance(30000ms);
        const auto told = std::count_if(alerts.begin(), alerts.end(), [](const Alert& alert) {
            return alert.message == QStringLiteral("Sayvane has no tray icon on this desktop");
        });
        EXPECT_EQ(told, c.told ? 1 : 0);
        EXPECT_EQ(windows().settingsWindow() != nullptr, c.told);
        app.reset();
    }
    EXPECT_EQ(logLinesStartingWith(QStringLiteral("app: no system tray")),
              (QStringList{QStringLiteral("app: no system tray on this desktop — Settings opened instead"),
                           QStringLiteral("app: no system tray on this desktop — Settings open when Sayvane is "
                                          "started again")}));
}

// A later start: neither the keyboard alert nor Settings for the keyboard
// access that is not needed.
TEST_F(TriggerShellTest, KeysThatComeFromADesktopShortcutByDesignBringNoKeyboardAlertAndNoSettings)
{
    struct Case {
        const char* keys;
        bool alerted;
    };
    for (const Case& c : {Case{"trigger", false}, Case{"portal", false}, Case{"evdev", true}}) {
        SCOPED_TRACE(c.keys);
        alerts.clear();
        trayShown = true;
        UserDefaults::setValue(QStringLiteral("hasSeenWelcome"), true);
        platform.keysName = QString::fromLatin1(c.keys);
        platform.permissions->trusted = false;
        launch();
        clock.advance(3s * (AppDelegate::kKeyboardAccessAlertAt + 5));
        EXPECT_GT(app->failedKeyboardAccessChecks(), AppDelegate::kKeyboardAccessAlertAt);
        const auto alerted = std::count_if(alerts.begin(), alerts.end(), [](const Alert& alert) {
            return alert.message == QStringLiteral("Sayvane cannot hear the keyboard");
        });
        EXPECT_EQ(alerted, c.alerted ? 1 : 0);
        EXPECT_EQ(windows().settingsWindow() != nullptr, c.alerted);
        // The trigger still dictates.
        trigger(Activation::toggle);
        EXPECT_TRUE(dictation().isDictating());
        trigger(Activation::cancel);
        app.reset();
    }
}

// ------------------------------------------------------------ the service

// A call from another connection, answered while the event loop turns.
QDBusMessage callOn(QDBusConnection& caller, const QString& interface, const QString& method,
                    const QVariantList& arguments = {})
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(TriggerService::kServiceName),
                                       QString::fromLatin1(TriggerService::kObjectPath), interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = caller.asyncCall(message, 3000);
    waitUntil([&] { return pending.isFinished(); }, 4000);
    return pending.reply();
}

TEST(TriggerService, OwnsTheNameOnceAndTurnsEachCallIntoItsActivation)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "needs dbus-daemon";
    auto service = std::make_unique<TriggerService>(bus.connect());
    QList<Activation> activations;
    int activated = 0;
    QObject::connect(service.get(), &TriggerService::activationRequested,
                     [&](Activation activation) { activations << activation; });
    QObject::connect(service.get(), &TriggerService::settingsRequested, [&] { ++activated; });
    ASSERT_EQ(service->registerOnBus(), TriggerService::Registration::registered);
    TriggerService second(bus.connect());
    EXPECT_EQ(second.registerOnBus(), TriggerService::Registration::nameTaken);

    QDBusConnection caller = bus.connect();
    const QString dictation = QString::fromLatin1(TriggerService::kDictationInterface);
    const QString application = QString::fromLatin1(TriggerService::kApplicationInterface);
    for (const char* method : {"Press", "Release", "Toggle", "Cancel"})
        EXPECT_EQ(callOn(caller, dictation, QString::fromLatin1(method)).type(), QDBusMessage::ReplyMessage) << method;
    EXPECT_EQ(activations,
              QList<Activation>({Activation::press, Activation::release, Activation::toggle, Activation::cancel}));

    // org.freedesktop.Application: Activate and the "settings" action show
    // Settings; the dictation actions act; other names are refused.
    EXPECT_EQ(callOn(caller, application, QStringLiteral("Activate"), {QVariantMap()}).type(),
              QDBusMessage::ReplyMessage);
    const QVariantList none{QVariant::fromValue(QVariantList()), QVariantMap()};
    callOn(caller, application, QStringLiteral("ActivateAction"), QVariantList{QStringLiteral("settings")} + none);
    callOn(caller, application, QStringLiteral("ActivateAction"), QVariantList{QStringLiteral("toggle")} + none);
    const QDBusMessage unknown =
        callOn(caller, application, QStringLiteral("ActivateAction"), QVariantList{QStringLiteral("dance")} + none);
    EXPECT_EQ(activated, 2);
    EXPECT_EQ(activations.last(), Activation::toggle);
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);

    // Once the first is gone, the name is free again.
    service.reset();
    EXPECT_EQ(second.registerOnBus(), TriggerService::Registration::registered);
}

// A program flooding Sayvane with calls gets refusals: with the clock held
// still, of 30 000 calls only the burst acts, and another sender's Press in
// the middle of the flood is still answered and dictates.
TEST(TriggerService, AFloodOfCallsIsRefusedAndLeavesOthersDictating)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "needs dbus-daemon";
    ManualClock clock;
    TriggerService service(bus.connect(), clock);
    int flooded = 0;
    QList<Activation> user;
    QDBusConnection flooder = bus.connect();
    QObject::connect(&service, &TriggerService::activationRequested, [&](Activation activation) {
        if (activation == Activation::toggle)
            ++flooded;
        else
            user << activation;
    });
    ASSERT_EQ(service.registerOnBus(), TriggerService::Registration::registered);

    const QString dictation = QString::fromLatin1(TriggerService::kDictationInterface);
    auto call = [&](const char* method) {
        return QDBusMessage::createMethodCall(QString::fromLatin1(TriggerService::kServiceName),
                                              QString::fromLatin1(TriggerService::kObjectPath), dictation,
                                              QString::fromLatin1(method));
    };
    const QDBusMessage toggle = call("Toggle");
    for (int i = 0; i < 30000; ++i)
        flooder.send(toggle);
    QDBusConnection caller = bus.connect();
    QDBusPendingCall pressed = caller.asyncCall(call("Press"), 60000);
    // The bus keeps one sender's calls in order: when the flood's last call
    // is answered, the whole flood has been seen.
    QDBusPendingCall last = flooder.asyncCall(toggle, 60000);
    ASSERT_TRUE(waitUntil([&] { return pressed.isFinished() && last.isFinished(); }, 60000));

    EXPECT_EQ(pressed.reply().type(), QDBusMessage::ReplyMessage) << pressed.reply().errorMessage().toStdString();
    EXPECT_EQ(user, QList<Activation>{Activation::press});
    EXPECT_EQ(last.reply().type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(last.reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
    EXPECT_EQ(flooded, SenderRateLimit::kBurst) << "no time passed: the burst and nothing more";
    EXPECT_EQ(logMessages().filter(QStringLiteral("on the session bus come too fast")).size(), 1);
}

TEST(SenderRateLimit, EachSenderHasABurstThatComesBackAtTenASecond)
{
    ManualClock clock;
    SenderRateLimit limit(clock);
    using Verdict = SenderRateLimit::Verdict;
    auto admittedOf = [&](const QString& sender, int calls) {
        int admitted = 0;
        for (int i = 0; i < calls; ++i)
            admitted += limit.admit(sender) == Verdict::admitted ? 1 : 0;
        return admitted;
    };
    EXPECT_EQ(admittedOf(QStringLiteral(":1.7"), 100), SenderRateLimit::kBurst);
    EXPECT_EQ(admittedOf(QStringLiteral(":1.8"), 3), 3) << "another sender is not held up";
    clock.advance(500ms);
    EXPECT_EQ(admittedOf(QStringLiteral(":1.7"), 100), 5);
    EXPECT_EQ(limit.admit(QStringLiteral(":1.7")), Verdict::refused) << "told once per flood";
    // Quiet long enough for the whole burst: a new flood is told again.
    clock.advance(2s);
    EXPECT_EQ(admittedOf(QStringLiteral(":1.7"), SenderRateLimit::kBurst), SenderRateLimit::kBurst);
    EXPECT_EQ(limit.admit(QStringLiteral(":1.7")), Verdict::firstRefusal);
}

// ------------------------------------------------------------ the command line

TEST(CommandLine, ReadsWhatSayvaneWasAskedToDo)
{
    using Action = CommandLine::Action;
    struct Case {
        QStringList arguments;
        Action action;
        std::optional<Activation> activation;
        bool qtPlatform;
    };
    const Case cases[] = {
        {{}, Action::run, {}, false},
        {{"--check"}, Action::check, {}, false},
        {{"--version"}, Action::version, {}, false},
        {{"--press"}, Action::trigger, Activation::press, false},
        {{"--release"}, Action::trigger, Activation::release, false},
        {{"--toggle"}, Action::trigger, Activation::toggle, false},
        {{"--cancel"}, Action::trigger, Activation::cancel, false},
        {{"-h"}, Action::help, {}, false},
        {{"--help", "--press"}, Action::help, {}, false},
        // Qt's own options go through to Qt.
        {{"-platform", "xcb"}, Action::run, {}, true},
        {{"-style", "fusion", "--check"}, Action::check, {}, false},
        {{"--bogus"}, Action::usageError, {}, false},
        {{"-x"}, Action::usageError, {}, false},
        {{"stray"}, Action::usageError, {}, false},
        {{"--press", "--release"}, Action::usageError, {}, false},
        {{"--check", "--toggle"}, Action::usageError, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine::Parsed parsed = CommandLine::parse(QStringList{QStringLiteral("sayvane")} + c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        if (c.activation) {
            EXPECT_EQ(parsed.activation, *c.activation);
        }
        EXPECT_EQ(parsed.qtPlatformGiven, c.qtPlatform);
        EXPECT_EQ(parsed.error.isEmpty(), c.action != Action::usageError);
    }
    const QString usage = CommandLine::usage();
    for (const char* option : {"--help", "--version", "--check", "--press", "--release", "--toggle", "--cancel"})
        EXPECT_TRUE(usage.contains(QString::fromLatin1(option))) << option;
    // Qt's own options are taken but not offered (the usage's first line
    // names the program's path, which may hold any word).
    EXPECT_FALSE(usage.contains(QRegularExpression(QStringLiteral("(^|\\s)--?platform\\b"))));
}

}  // namespace
}  // namespace sayvane::test
