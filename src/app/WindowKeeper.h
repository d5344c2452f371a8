#pragma once

#include "ui/SettingsSection.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace sayvane {

// The Settings, Welcome and About windows: each is made on its first
// opening, around the view its factory makes, and kept for the life of the
// process; closing one only hides it, and opening it again brings the same
// window to the front. Escape and Ctrl+W close Settings and About. The
// windows are named (objectName "settingsWindow", "welcomeWindow",
// "aboutWindow").
class WindowKeeper final {
    Q_DECLARE_TR_FUNCTIONS(WindowKeeper)

public:
    // Each factory is called at most once; a null result leaves the window
    // empty. The Welcome view's `onDone` closes the Welcome window.
    struct Views {
        std::function<QWidget*()> settings;
        std::function<QWidget*(std::function<void()> onDone)> welcome;
        std::function<QWidget*()> about;
        // Scrolls the Settings view in `window` to `section`.
        std::function<void(QWidget* window, SettingsSection section)> showSettingsSection;
    };

    explicit WindowKeeper(Views views);
    ~WindowKeeper();
    WindowKeeper(const WindowKeeper&) = delete;
    WindowKeeper& operator=(const WindowKeeper&) = delete;

    void openSettings();
    // Opens Settings scrolled to `section`.
    void openSettingsAt(SettingsSection section);
    void openWelcome();
    void openAbout();

    QWidget* welcomeWindow() const { return m_welcome; }

private:
    QWidget* open(QPointer<QWidget>& field, const QString& name, const QString& title,
                  const std::function<QWidget*()>& makeView, bool closesByKey = false);

    Views m_views;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_welcome;
    QPointer<QWidget> m_about;
};

}  // namespace sayvane
