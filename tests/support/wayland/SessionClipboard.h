#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sayvane::test {

class MutterRemoteDesktop;
class WaylandSession;

// Reads and writes the clipboard of a WaylandSession from a test, whatever
// window has the focus:
//   sway, kwin  the data-control protocol through wl-copy / wl-paste
//   mutter      mutter's remote-desktop API (EnableClipboard, SetSelection,
//               SelectionRead)
//   weston      nothing: open() fails
class SessionClipboard {
public:
    static constexpr const char* kText = "text/plain;charset=utf-8";

    explicit SessionClipboard(WaylandSession& session);
    ~SessionClipboard();

    bool open();
    QString error() const { return m_error; }

    // Makes the clipboard hold `data` as `mimeType`, and waits until the
    // compositor offers it.
    bool set(const QByteArray& data, const QString& mimeType = QString::fromLatin1(kText));
    bool setText(const QString& text) { return set(text.toUtf8()); }
    // The types the current owner offers (empty when nobody owns it).
    QStringList types();
    // One type's contents; *ok says whether the read succeeded.
    QByteArray read(const QString& mimeType = QString::fromLatin1(kText), bool* ok = nullptr);
    QString text() { return QString::fromUtf8(read()); }

private:
    QByteArray run(const QStringList& arguments, bool* ok, int timeoutMs);

    WaylandSession& m_session;
    QString m_error;
    std::unique_ptr<MutterRemoteDesktop> m_mutter;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

}  // namespace sayvane::test
