#pragma once

#include "WindowsFixture.h"

#include "app/WindowKeeper.h"
#include "ui/SettingsView.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace sayvane::test {

// The Settings window as the shell opens it (through a WindowKeeper), over
// the parts of WindowParts. Closing it for good: windows.reset().
class SettingsWindowTest : public ::testing::Test, protected WindowParts {
protected:
    // Opens the window and waits until it is on screen.
    void open()
    {
        windows = std::make_unique<WindowKeeper>(WindowKeeper::Views{
            [this]() -> QWidget* {
                view = new SettingsView(store, engineControl, downloader, installer, services, clock);
                return view;
            },
            {},
            {},
            {}});
        windows->openSettings();
        window = windows->settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    std::unique_ptr<WindowKeeper> windows;
    SettingsView* view = nullptr;
    QWidget* window = nullptr;
};

}  // namespace sayvane::test
