#pragma once

#include "system/Notifier.h"

#include <QFrame>

namespace sayvane::window {

// One notice in a small window of its own in a corner of the screen: the
// summary in bold, the body, a button per action and "Close". It is shown
// without activating and never accepts the keyboard focus, so the focus
// stays in the application the user is typing into, also when a button is
// clicked. Picking an action runs it and closes the window. Where the window
// manager would act on clicks (focus them, raise the window) the window is
// left out of its hands (`bypassWindowManager`), as the pill is.
class NoticeWindow final : public QFrame {
    Q_OBJECT

public:
    NoticeWindow(const Notifier::Message& message, bool bypassWindowManager, QWidget* parent = nullptr);

    static constexpr int kWidth = 360;
};

}  // namespace sayvane::window
