// Notices on the test session: a desktop notification through a
// notification server of the tests' own on the session bus (with or without
// action buttons), and the window that stands in when no server runs, next
// to a text field of another process that must keep the keyboard focus.
#include "system/freedesktop/FreedesktopNotifier.h"
#include "system/window/WindowNotifier.h"
#include "system/x11/X11PillPlacement.h"

#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"
#include "support/doubles/RecordingNotifier.h"
#include "support/x11/X11TestKit.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION"))
            GTEST_SKIP() << "needs scripts/test-session.sh";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    // The notifications the server has had, newest last.
    static QList<QJsonObject> notes(const HelperProcess& server)
    {
        QList<QJsonObject> list;
        for (const QString& line : server.lines())
            if (line.startsWith(QStringLiteral("NOTIFY ")))
                list << QJsonDocument::fromJson(line.mid(7).toUtf8()).object();
        return list;
    }

    static QList<QWidget*> noticeWindows()
    {
        QList<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("noticeWindow") && widget->isVisible())
                windows << widget;
        return windows;
    }

    int retries = 0;
    Notifier::Message failure{QStringLiteral("Transcription failed"),
                              QStringLiteral("The server said no."),
                              {{QStringLiteral("Retry"), [this] { ++retries; }}}};
};

TEST_F(NotifierTest, ADesktopNotificationCarriesTheActionsWhereTheServerOffersThem)
{
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "with actions" : "without actions");
        retries = 0;
        HelperProcess server;
        QStringList arguments;
        if (!offered)
            arguments << QStringLiteral("--no-actions");
        ASSERT_TRUE(server.start(helperPath(QStringLiteral("sayvane-notification-server")), arguments));
        ASSERT_FALSE(server.waitForLine(QStringLiteral("READY")).isEmpty());
        auto fallback = std::make_shared<RecordingNotifier>();
        EXPECT_TRUE(freedesktop::FreedesktopNotifier::serviceAnswers(QDBusConnection::sessionBus()));
        freedesktop::FreedesktopNotifier notifier(QDBusConnection::sessionBus(), fallback);

        notifier.notify(failure);
        ASSERT_FALSE(server.waitForLine(QStringLiteral("NOTIFY ")).isEmpty());
        const QJsonObject note = notes(server).constLast();
        EXPECT_EQ(note.value("app").toString(), QStringLiteral("Sayvane"));
        EXPECT_EQ(note.value("summary").toString(), failure.summary);
        EXPECT_EQ(note.value("body").toString(), failure.body);
        EXPECT_EQ(note.value("actions").toArray(), offered ? QJsonArray({"0", "Retry"}) : QJsonArray())
            << QJsonDocument(note).toJson().toStdString();
        EXPECT_TRUE(fallback->shown.isEmpty());
        if (!offered)
            continue;

        // Only the server that owns the name can press a button.
        const QString id = QString::number(note.value("id").toInt());
        QDBusMessage spoof = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("ActionInvoked"));
        spoof << uint(note.value("id").toInt()) << QStringLiteral("0");
        QDBusConnection::sessionBus().send(spoof);
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(retries, 0);

        server.process().write(("INVOKE " + id + " 0\n").toUtf8());
        EXPECT_TRUE(waitUntil([&] { return retries == 1; }, 3000));
        server.process().write(("INVOKE " + id + " 0\n").toUtf8());
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(retries, 1) << "a notification's action runs once";
    }
}

TEST_F(NotifierTest, WithoutAServerAWindowShowsTheNoticeAndTheFocusStaysWhereTheUserTypes)
{
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    TextField field;
    ASSERT_TRUE(field.open());
    // Named after the window that shows the notices, as --check says.
    EXPECT_FALSE(freedesktop::FreedesktopNotifier::serviceAnswers(QDBusConnection::sessionBus()));
    freedesktop::FreedesktopNotifier notifier(
        QDBusConnection::sessionBus(),
        std::make_shared<window::WindowNotifier>(x11::X11PillPlacement().bypassWindowManager()), false);
    EXPECT_EQ(notifier.backendInfo().describe(),
              QStringLiteral("window (no notification service answers; desktop notifications once one does)"));

    notifier.notify(failure);
    ASSERT_TRUE(waitUntil([] { return noticeWindows().size() == 1; }, 5000));
    QWidget* window = noticeWindows().first();
    ASSERT_TRUE(waitUntil([&] { return keyboard.isViewable(window->winId()); }, 3000));
    EXPECT_EQ(logMessages().filter(QStringLiteral("app: no notification service (")).size(), 1);
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(keyboard.focusedWindowWithin(field.window()), field.window());

    // A real click on Retry runs it and closes the window; the focus stays.
    QPushButton* retry = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Retry"))
            retry = button;
    ASSERT_NE(retry, nullptr);
    const QPoint at = retry->mapToGlobal(retry->rect().center());
    keyboard.click(at.x(), at.y());
    EXPECT_TRUE(waitUntil([&] { return retries == 1; }, 3000));
    EXPECT_TRUE(waitUntil([] { return noticeWindows().isEmpty(); }, 3000));
    EXPECT_EQ(keyboard.focusedWindowWithin(field.window()), field.window());
    keyboard.type("ok");
    EXPECT_TRUE(field.waitForText(QStringLiteral("ok")));
}

}  // namespace
}  // namespace sayvane::test
