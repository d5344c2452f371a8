#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace sayvane::test {

// A session of mutter's own remote-desktop API (org.gnome.Mutter.RemoteDesktop),
// which needs no consent: key symbols into the focused window, and the
// clipboard of the whole desktop. The session ends with the object.
class MutterRemoteDesktop : public QObject {
    Q_OBJECT

public:
    explicit MutterRemoteDesktop(const QDBusConnection& bus, QObject* parent = nullptr);
    ~MutterRemoteDesktop() override;

    // Creates and starts the session, and waits until its virtual keyboard
    // takes keys.
    bool open();
    QString error() const { return m_error; }

    bool key(quint32 keysym, bool down);

    // The clipboard, once enableClipboard() succeeded. offer() makes the
    // session own the clipboard with these types and contents; read() asks
    // the owner for one type; offeredTypes() are the current owner's.
    bool enableClipboard();
    bool offer(const QMap<QString, QByteArray>& contents);
    QByteArray read(const QString& mimeType, bool* ok = nullptr, int timeoutMs = 5000);
    QStringList offeredTypes() const { return m_offeredTypes; }
    bool ownsClipboard() const { return m_ownsClipboard; }

private slots:
    void selectionTransfer(const QString& mimeType, uint serial);
    void selectionOwnerChanged(const QVariantMap& options);

private:
    bool call(const QString& method, const QVariantList& arguments, QVariantList* results = nullptr);

    QDBusConnection m_bus;
    QString m_path;
    QString m_error;
    QMap<QString, QByteArray> m_offer;
    QStringList m_offeredTypes;
    bool m_ownsClipboard = false;
};

}  // namespace sayvane::test
