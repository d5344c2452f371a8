#pragma once

#include "ui/SettingsSection.h"

#include <QCoreApplication>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace sayvane {

// The Settings, Welcome and About windows: each is made on its first
// opening, around the view its factory makes, and kept for the life of the
// process; closing one only hides it, and opening it again brings the same
// window to the front. Escape and Ctrl+W close Settings and About (Escape
// in an open drop-down list closes only the list). The windows are named
// (objectName "settingsWindow", "welcomeWindow", "aboutWindow").
//
// Welcome and About take the size their views ask for. Settings can be
// resized: it opens at the size it had when last resized (or the one its
// view asks for), no larger than the screen's work area, with its title
// bar inside that area, and scrolls what does not fit.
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
    QWidget* settingsWindow() const { return m_settings; }

    // Room left around a window's content for the window manager's frame
    // and title bar, before the frame is known.
    static constexpr QMargins kFrameAllowance{4, 36, 4, 4};
    // Where a window of `wanted` size (content only) goes in `area`: no
    // larger than the area less the frame, not smaller than `minimum`,
    // centred, and with its frame's top-left corner inside the area.
    static QRect placement(QSize wanted, QSize minimum, const QRect& area, const QMargins& frame = kFrameAllowance);

private:
    enum class Sizing { fixed, resizable };
    QWidget* open(QPointer<QWidget>& field, const QString& name, const QString& title,
                  const std::function<QWidget*()>& makeView, bool closesByKey = false, Sizing sizing = Sizing::fixed);
    void rememberSettingsSize();

    Views m_views;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_welcome;
    QPointer<QWidget> m_about;
    QSize m_settingsPlacedSize;
};

}  // namespace sayvane
