#pragma once

#include "system/KeyEventSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace sayvane::portal {

// The dictation keys through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts: KDE Plasma 5.27 and later, GNOME
// 48 and later, Hyprland): a session with two shortcuts, "Dictate (hold)"
// and "Dictate (toggle)", offered with the bindings' keys as preferred
// triggers; the desktop decides the keys in the end, and the user may change
// them in its own shortcut settings. Activated is a press of the hold
// shortcut (Deactivated its release) or a toggle; no input group needed,
// and nothing of the keyboard is read.
class GlobalShortcutsKeySource final : public QObject, public KeyEventSource {
    Q_OBJECT

public:
    static constexpr const char* kHoldId = "dictate-hold";
    static constexpr const char* kToggleId = "dictate-toggle";

    // Whether `service` on `bus` offers the interface (its version, 0 for
    // none).
    static uint probe(const QDBusConnection& bus, const QString& service, int timeoutMs);

    // `version` is the interface's as probed: 2 and later have
    // ConfigureShortcuts.
    GlobalShortcutsKeySource(QDBusConnection bus, QString service = QStringLiteral("org.freedesktop.portal.Desktop"),
                             uint version = 1, QObject* parent = nullptr);
    ~GlobalShortcutsKeySource() override;

    BackendInfo backendInfo() const override;
    // Asks for the session and the shortcuts; true while the portal is on
    // the bus (the answer comes later).
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isHealthy() override { return m_open && !m_failed; }
    bool reenable() override;
    // The preferred triggers: the first hold and the first toggle binding.
    QList<KeyBinding> grab(const QList<KeyBinding>& bindings) override;
    bool grabsKeys() const override { return true; }

    bool isBound() const { return !m_session.isEmpty() && m_bound; }
    // The triggers the desktop gave the two shortcuts, as it words them
    // ("Ctrl+Space"), by shortcut id.
    QVariantMap triggers() const { return m_triggers; }
    // "Dictate (hold): Ctrl+Space, Dictate (toggle): F13", or what is missing.
    QString triggersText() const;
    // A binding's keys in the portal's trigger syntax ("CTRL+space",
    // "LOGO+d"); empty for what it cannot say (a modifier alone, a button).
    static QString triggerOf(const KeyBinding& binding);

    uint version() const { return m_version; }
    // For a look from outside (`sayvane --check`): the shortcuts the
    // desktop already has for us are listed (ListShortcuts) before any are
    // bound, so the keys of a Sayvane that runs are shown as they are.
    void setListFirst(bool listFirst) { m_listFirst = listFirst; }
    // Turns the event loop until the shortcuts are bound, the portal
    // refused, or `timeoutMs` passed; whether they are bound.
    bool waitForBinding(int timeoutMs);
    // Whether the desktop can show its own settings of our shortcuts
    // (ConfigureShortcuts), and asks it to: through the bound session of a
    // source alive in this process.
    static bool canConfigure();
    static bool configure(const QString& parentWindow = {});

private slots:
    void onResponse(uint code, const QVariantMap& results);
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    void call(const QString& method, const QVariantList& arguments, const QString& token);
    void bind();
    // A signal about our session: its shortcut's id.
    bool ours(const QDBusMessage& message, QString* id) const;
    void takeShortcuts(const QVariant& list);

    QDBusConnection m_bus;
    QString m_service;
    uint m_version = 1;
    bool m_open = false;
    bool m_failed = false;
    bool m_bound = false;
    QString m_session;
    QString m_requestPath;
    enum class Step { none, create, list, bind } m_step = Step::none;
    bool m_listFirst = false;
    int m_serial = 0;
    KeyBinding m_holdBinding;
    KeyBinding m_toggleBinding;
    bool m_hasHold = false;
    bool m_hasToggle = false;
    QVariantMap m_triggers;
    bool m_holdDown = false;
};

}  // namespace sayvane::portal
