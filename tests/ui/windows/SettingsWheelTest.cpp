// The Settings window on the shared X display, turned with real wheel
// events (XTest): a wheel over a control that has not got the keyboard
// focus scrolls the form and changes no setting; with the focus it does.
#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/x11/X11TestKit.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/SettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;

class SettingsWheelTest : public ::testing::Test, protected WindowParts {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SAYVANE_TEST_SESSION") || !keyboard.isOpen())
            GTEST_SKIP() << "needs the X display of scripts/test-session.sh";
    }
    void open()
    {
        view = std::make_unique<SettingsView>(store, engineControl, downloader, installer, services, clock);
        view->resize(view->sizeHint());
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Every control a wheel could change that is on the form now.
    QList<QWidget*> wheelables() const
    {
        QList<QWidget*> controls;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(view.get()))
                continue;
            const bool segment = w->objectName().startsWith(QLatin1String("activation:"));
            if (qobject_cast<QComboBox*>(w) || (qobject_cast<QSlider*>(w)) || segment)
                controls << w;
        }
        return controls;
    }

    // Two notches down and two up over the middle of `control`, brought
    // into view first, with the events delivered.
    void turnWheelOver(QWidget* control)
    {
        view->scrollArea()->ensureWidgetVisible(control);
        QApplication::processEvents();
        const QPoint at = control->mapToGlobal(control->rect().center());
        keyboard.wheel(at.x(), at.y(), 2);
        waitUntil([] { return false; }, 150);
        keyboard.wheel(at.x(), at.y(), -2);
        waitUntil([] { return false; }, 150);
    }

    FakeKeyboard keyboard;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsWheelTest, TheWheelOverAnUnfocusedControlScrollsAndChangesNothing)
{
    services.sources = {{QStringLiteral("desk"), QStringLiteral("Desk Microphone")}};
    for (const ActivationMode mode : {ActivationMode::hold, ActivationMode::toggle}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        Config config = Config::defaults();
        config.activationMode = mode;
        config.idleUnloadMinutes = 15;  // not the first nor the last choice
        config.language = QStringLiteral("de");
        store.setConfig(config);
        const QByteArray saved = readFile(Config::configURL());
        ASSERT_FALSE(saved.isEmpty());
        open();

        const QList<QWidget*> controls = wheelables();
        QStringList names;
        for (QWidget* control : controls)
            names << control->objectName();
        // The pickers and sliders of every section, and both segments.
        for (const char* name : {"hotkeyPicker", "languagePicker", "servicePicker", "idleUnloadPicker",
                                 "inputSourcePicker", "activation:hold", "activation:toggle"})
            EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(names.contains(mode == ActivationMode::hold ? QStringLiteral("minHoldSlider")
                                                                : QStringLiteral("maxDictationSlider")));

        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        bool scrolled = false;
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            ASSERT_FALSE(control->hasFocus());
            const int before = bar->value();
            turnWheelOver(control);
            // The page took the turns: it moved, unless it could not.
            scrolled = scrolled || bar->value() != before;
            EXPECT_EQ(store.config(), config);
        }
        EXPECT_TRUE(scrolled) << "the wheel reached the page";
        EXPECT_EQ(readFile(Config::configURL()), saved);
        view.reset();
    }
}

TEST_F(SettingsWheelTest, AFocusedPickerTakesTheWheel)
{
    open();
    auto* language = view->findChild<QComboBox*>(QStringLiteral("languagePicker"));
    ASSERT_NE(language, nullptr);
    view->scrollArea()->ensureWidgetVisible(language);
    language->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return language->hasFocus(); }));
    const QString before = store.config().language;
    const QPoint at = language->mapToGlobal(language->rect().center());
    keyboard.wheel(at.x(), at.y(), 1);
    EXPECT_TRUE(waitUntil([&] { return store.config().language != before; }, 2000));
}

}  // namespace
}  // namespace sayvane::test
