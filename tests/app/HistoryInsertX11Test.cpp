// The History window's Insert on the shared X display: the text goes into
// the text field of another process that had the focus before the window
// opened, once the window has given the focus back.
#include "app/DictationHistory.h"
#include "app/HistoryKeeper.h"
#include "config/ConfigStore.h"
#include "core/Clock.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "system/TextInjector.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "ui/RecordingIndicator.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

TEST(HistoryInsertX11, InsertPastesIntoTheWindowFocusedBeforeTheHistoryWindowOpened)
{
    FakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen()) << "needs the X display of scripts/test-session.sh";
    TextField field;
    ASSERT_TRUE(field.open());

    ConfigStore store;
    DictationHistory session;
    session.add(QStringLiteral("an older dictation"));
    session.add(QStringLiteral("the newest dictation"));
    x11::X11Clipboard clipboard;
    x11::X11InputInjector input;
    TextInjector injector(clipboard, input, Clock::system());
    RecordingIndicator indicator;
    HistoryKeeper keeper({store, Clock::system(), session, injector, input, clipboard, indicator, {}});
    keeper.start();

    keeper.openWindow();
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("historyWindow"))
            window = widget;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the History window takes the focus";
    ASSERT_NE(keyboard.focusedWindow(), field.window());

    // From the keyboard: down into the list, to the older entry, Enter.
    auto* list = window->findChild<QListWidget*>(QStringLiteral("historyList"));
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(field.waitForText(QStringLiteral("an older dictation"), 5000)) << field.text().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(keyboard.focusedWindow(), field.window());
}

}  // namespace
}  // namespace sayvane::test
