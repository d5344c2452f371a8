#pragma once

#include "system/ChordSender.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace sayvane {
class Clock;
class Timer;
}  // namespace sayvane

namespace sayvane::portal {

// The chord through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop), which KDE and GNOME offer: a
// keyboard-only session, CreateSession → SelectDevices → Start, then
// NotifyKeyboardKeysym for each key. Key symbols, not key codes, so the
// user's layout does not matter.
//
// The desktop may ask the user to allow remote control when the session
// starts. The session is asked for once the event loop runs (so
// `sayvane --check` never shows that prompt) and held for the life of the
// process: the portal ends it when our bus connection closes. Where the
// desktop supports it (persist mode 2, KDE), the restore token it returns is
// kept in a file of the user's own (0600), so the user is asked only once;
// GNOME 43 asks at every new session. A session the desktop closes is asked
// for again; a refused one is not, until the next start. A refusal is noted
// beside the token file until a session starts, so that a process that does
// not ask (`sayvane --check`) tells it.
class RemoteDesktopChordSender final : public QObject, public ChordSender {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAnswerDeadline{15000};
    static constexpr std::chrono::milliseconds kRetryDelay{400};
    static constexpr int kStartRetries = 8;
    // A session that ends sooner than this after it started is not asked
    // for again: the desktop keeps ending it.
    static constexpr std::chrono::milliseconds kShortestSession{10000};
    // How long the modifiers of a chord stay down after its key went up on
    // mutter (the loader passes it there; elsewhere they come up at once, so
    // a key the user presses right after a paste is not taken for a
    // Control combination). The portal answers each key before the desktop has handled it, so
    // answers pace nothing: a chord's keys can reach the compositor at once,
    // and mutter (43) tells the focused window the modifiers its input
    // thread holds when it hands on the Control press, which may already be
    // past the Control release — the window then gets a plain "v". Held
    // down this long, the Control is still there when the window is told.
    static constexpr std::chrono::milliseconds kModifierHold{250};

    enum class State { idle, opening, started, refused, failed };

    // What the portal on `bus` offers: a keyboard through RemoteDesktop,
    // and the interface's version (persist mode needs 2).
    struct Offer {
        bool keyboard = false;
        uint version = 0;
        QString reason;
    };
    static Offer probe(const QDBusConnection& bus, int timeoutMs);

    RemoteDesktopChordSender(QDBusConnection bus, uint version, QString tokenFile, Clock& clock,
                             std::chrono::milliseconds modifierHold = {}, QObject* parent = nullptr);
    ~RemoteDesktopChordSender() override;

    // <state home>/Sayvane/remote-desktop-token
    static QString defaultTokenFile();

    BackendInfo backendInfo() const override;
    bool ready() const override { return m_state == State::started; }
    // For a look only (`--check`): the session is never opened, so the
    // desktop neither asks the user nor says a session started.
    void keepClosed() { m_keepClosed = true; }
    void send(InputInjector::Chord chord, Done done) override;
    QString notReadyReason() const override;

    State state() const { return m_state; }
    // Key symbols pressed (true) and released (false) in this order, each
    // once the one before has been taken; `done` says whether all were.
    // Fails at once without a session.
    void sendKeysyms(const QList<QPair<quint32, bool>>& presses, Done done);
    // Asks for a session now (done by itself once the event loop runs).
    void open();

private slots:
    void onResponse(uint code, const QVariantMap& results);
    void onClosed();

private:
    enum class Step { none, create, select, start };

    void request(Step step, const QString& method, QVariantList arguments, QVariantMap options);
    // The Response of the request at `path` is listened for (and no other).
    void listenForResponse(const QString& path);
    void stopListening();
    void fail(State state, const QString& reason);
    void started(const QVariantMap& results);
    void closeSession();
    void keys(const QList<QPair<quint32, bool>>& presses, Done done);
    QString requestPath(const QString& token) const;
    QString refusalFile() const;
    static QString refusedReason();

    QDBusConnection m_bus;
    uint m_version = 0;
    QString m_tokenFile;
    Clock& m_clock;
    std::chrono::milliseconds m_modifierHold;
    bool m_keepClosed = false;
    State m_state = State::idle;
    QString m_reason;
    Step m_step = Step::none;
    QString m_requestPath;
    QString m_session;
    int m_serial = 0;
    int m_retries = 0;
    qint64 m_startedAt = 0;
    std::unique_ptr<Timer> m_deadline;
};

}  // namespace sayvane::portal
