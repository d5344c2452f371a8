#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace sayvane::test {

// A keyboard-only session of the RemoteDesktop portal (xdg-desktop-portal),
// for typing into the focused window where the desktop offers no other way
// (KDE; GNOME, where it asks for consent first: see PortalDialogApprover).
// The portal ends the session when the object goes or its bus connection
// closes.
class RemoteDesktopPortal : public QObject {
    Q_OBJECT

public:
    explicit RemoteDesktopPortal(const QDBusConnection& bus, QObject* parent = nullptr);
    ~RemoteDesktopPortal() override;

    // CreateSession, SelectDevices (keyboard), Start: waits for each answer,
    // turning the event loop (a consent dialog may be up meanwhile).
    bool open(int timeoutMs = 20000);
    QString error() const { return m_error; }
    bool key(quint32 keysym, bool down);

private slots:
    void response(uint code, const QVariantMap& results);

private:
    void close();
    bool request(const QString& method, const QVariantList& arguments, QVariantMap options, int timeoutMs,
                 QVariantMap* results);

    QDBusConnection m_bus;
    QString m_session;
    QString m_error;
    int m_token = 0;
    bool m_answered = false;
    uint m_code = 0;
    QVariantMap m_results;
};

}  // namespace sayvane::test
