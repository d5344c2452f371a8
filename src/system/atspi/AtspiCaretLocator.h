#pragma once

#include "system/CaretLocator.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QDBusMessage;

namespace sayvane::atspi {

// Finds the caret through the desktop's accessibility bus (AT-SPI). It
// follows the focus from the bus's events ("object:state-changed:focused",
// registered with the AT-SPI registry), and asked for the caret it asks the
// focused object, still focused, for its caret offset and that character's
// extents in screen coordinates.
//
// The bus belongs to whoever runs it and to every accessible program on
// it: nothing here waits for it on the calling thread. Its address is asked
// asynchronously, the connection is made on a thread of its own, and every
// answer has kAnswerLimit; without one, the caret is not known.
class AtspiCaretLocator final : public QObject, public CaretLocator {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAnswerLimit{250};

    explicit AtspiCaretLocator(QObject* parent = nullptr);
    ~AtspiCaretLocator() override;

    // Finds the accessibility bus of the session and starts following the
    // focus on it, without waiting for either. Once.
    void start();
    bool isFollowing() const { return m_following; }

    void locate(Done done) override;

signals:
    // The focus is followed from now on.
    void following();

private slots:
    void onStateChanged(const QDBusMessage& message);

private:
    void connectTo(const QString& address);
    void follow(const QString& connectionName);

    std::optional<QDBusConnection> m_bus;
    bool m_started = false;
    bool m_following = false;
    // The focused object: its owner's bus name and its path.
    QString m_focusService;
    QString m_focusPath;
};

}  // namespace sayvane::atspi
