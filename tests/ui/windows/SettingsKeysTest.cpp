// The Settings window as the shell opens it, on the shared X display, with
// real key presses (XTest): Escape in an open drop-down list closes only the
// list; Escape with no list open closes the window.
#include "SettingsWindowFixture.h"

#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

class SettingsKeysTest : public SettingsWindowTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION") || !keyboard.isOpen())
            GTEST_SKIP() << "needs the X display of scripts/test-session.sh";
        services.sources = {{QStringLiteral("desk"), QStringLiteral("Desk Microphone")}};
    }

    // Opens the window and gives it the keyboard focus.
    void open()
    {
        SettingsWindowTest::open();
        if (HasFatalFailure())
            return;
        window->activateWindow();
        ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == window; }));
    }

    FakeKeyboard keyboard;
};

TEST_F(SettingsKeysTest, EscapeInAnOpenDropDownClosesOnlyTheDropDown)
{
    // The remote service's pickers and the local engine's, in two rounds.
    for (const TranscriptionProvider provider : {TranscriptionProvider::local, TranscriptionProvider::custom}) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        Config config = store.config();
        config.provider = provider;
        store.setConfig(config);
        open();

        QStringList tried;
        for (QComboBox* combo : view->findChildren<QComboBox*>()) {
            if (!combo->isVisibleTo(view) || !combo->isEnabled())
                continue;
            SCOPED_TRACE(combo->objectName().toStdString());
            tried << combo->objectName();
            const Config before = store.config();
            view->scrollArea()->ensureWidgetVisible(combo);
            combo->setFocus(Qt::TabFocusReason);
            combo->showPopup();
            ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
            QTest::qWait(50);  // let the list take its keyboard grab
            keyboard.tap(FakeKeyboard::kEscape);
            ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
            // Give a second, wrong handling of the same key its chance.
            QTest::qWait(100);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(store.config(), before);
        }
        EXPECT_TRUE(tried.contains(QStringLiteral("servicePicker")));
        EXPECT_TRUE(tried.contains(QStringLiteral("languagePicker")));
        EXPECT_EQ(tried.contains(QStringLiteral("idleUnloadPicker")), provider == TranscriptionProvider::local);

        // With no list open, Escape closes the window, from a text field too.
        auto* field = view->findChild<QLineEdit*>(
            provider == TranscriptionProvider::local ? QStringLiteral("serverPort") : QStringLiteral("baseURL"));
        ASSERT_NE(field, nullptr);
        view->scrollArea()->ensureWidgetVisible(field);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
        keyboard.tap(FakeKeyboard::kEscape);
        EXPECT_TRUE(waitUntil([this] { return !window->isVisible(); }));
        windows.reset();
    }
}

}  // namespace
}  // namespace sayvane::test
