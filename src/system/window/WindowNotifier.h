#pragma once

#include "system/Notifier.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace sayvane::window {

class NoticeWindow;

// Notices in windows of their own (NoticeWindow), stacked down from the top
// right corner of the primary screen, newest at the bottom; the oldest
// closes when a fourth one comes. Where any new window of ours would take
// the focus (Qt on native Wayland), a notice is only logged: a window that
// has the focus would keep the next text from being pasted.
class WindowNotifier final : public Notifier {
public:
    static constexpr int kMostShown = 3;

    // `bypassWindowManager`: see NoticeWindow.
    explicit WindowNotifier(bool bypassWindowManager = false) : m_bypassWindowManager(bypassWindowManager) {}
    ~WindowNotifier() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("window"), {}}; }
    void notify(const Message& message) override;
    // Whether a window shown here gets the focus, whatever it asks.
    static bool windowsTakeTheFocus();

private:
    void arrange();

    bool m_bypassWindowManager;
    QList<QPointer<NoticeWindow>> m_windows;
    // Where the windows' departures are heard.
    QObject m_context;
};

}  // namespace sayvane::window
