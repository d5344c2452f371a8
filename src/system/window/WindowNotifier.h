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
// the focus (`windowsTakeTheFocus`: Qt on native Wayland, whose compositors
// focus every new toplevel, and Qt has no layer shell here), a notice is
// only logged: a window of ours with the focus would keep the next text from
// being pasted.
class WindowNotifier final : public Notifier {
public:
    static constexpr int kMostShown = 3;

    // `bypassWindowManager`: see NoticeWindow.
    explicit WindowNotifier(bool bypassWindowManager = false, bool windowsTakeTheFocus = false)
        : m_bypassWindowManager(bypassWindowManager), m_windowsTakeTheFocus(windowsTakeTheFocus)
    {}
    ~WindowNotifier() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("window"), {}}; }
    void notify(const Message& message) override;

private:
    void arrange();

    bool m_bypassWindowManager;
    bool m_windowsTakeTheFocus;
    QList<QPointer<NoticeWindow>> m_windows;
    // Where the windows' departures are heard.
    QObject m_context;
};

}  // namespace sayvane::window
