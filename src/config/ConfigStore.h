#pragma once

#include "config/Config.h"

#include <QObject>

#include <functional>

namespace sayvane {

// The one holder of the current Config for the whole process. Lives on the
// main thread; read and assigned only there.
class ConfigStore final : public QObject {
    Q_OBJECT

public:
    // readOnly is for a look that must leave the settings file as it is
    // (`sayvane --check`): an unreadable file stays where it is, so that the
    // next start keeps it aside and tells the user, a missing one is not
    // written, and nothing is ever saved. The one-time moves from the legacy
    // places still happen; they lose nothing, and any start would make them.
    enum class Access { readWrite, readOnly };

    // Migrates the legacy folder and the old place of config.json, then loads
    // config.json. With no file (or a link to a file not made yet) the
    // defaults are used and written at once. A file that others may read is
    // made owner-only first. A file that cannot be read or is not a JSON
    // object (not a regular file, larger than 1 MB, not JSON) leaves the
    // defaults in memory and is moved aside at once under a name that says
    // so, so that nothing overwrites it. A single value of the wrong type or
    // out of its range falls back to its default alone, and the file is
    // saved again at once so that this is told once. loadProblem() tells the
    // user of any of these.
    explicit ConfigStore(Access access = Access::readWrite, QObject* parent = nullptr);

    const Config& config() const { return m_config; }

    // Announces the new value through willChange (before it is stored), stores
    // it, and saves the file when it differs from the previous value. A value
    // that would not read back (a port out of range, …) is refused: nothing
    // is announced, stored or saved, and false is returned.
    bool setConfig(const Config& config);

    // Calls `observer` at once with the current value and then with every
    // newly assigned value, until `receiver` is destroyed.
    QMetaObject::Connection subscribe(QObject* receiver, std::function<void(const Config&)> observer);

    // The sentence to show the user (once, in a notification and in the
    // Settings window) when the settings file could not be read at start:
    // "Your settings file could not be read; it was kept as … and the
    // defaults are in use" (read-only: that it is left where it is for the
    // next start). Empty when the file was fine.
    const QString& loadProblem() const { return m_loadProblem; }
    // The notice's title for loadProblem().
    QString loadProblemTitle() const;
    // Whether the whole file could not be read (the defaults stand in for it).
    bool settingsUnread() const { return m_unreadable; }
    // The values of the file that could not be used, as read at start.
    const QList<ReplacedValue>& replacedValues() const { return m_replaced; }
    // The user has seen it: loadProblem() is empty from now on.
    void dismissLoadProblem();

    // "Your change was not saved: <reason>" while the last save failed; the
    // next change (or an assignment of the same value) tries again, and a
    // save that works clears it. Told through saveProblemChanged.
    const QString& saveProblem() const { return m_saveProblem; }
    void dismissSaveProblem();

signals:
    // Sent for every assignment, before the value is stored: take the value
    // from the argument, not from config().
    void willChange(const sayvane::Config& newValue);
    // Sent for every assignment, after the value is stored.
    void changed();
    void loadProblemChanged();
    void saveProblemChanged();

private:
    void setAside(const QString& path, const QString& why);
    void leaveInPlace(const QString& path, const QString& why);
    void save();

    void tell(const QString& sentence);

    Config m_config;
    QString m_loadProblem;
    bool m_unreadable = false;
    QList<ReplacedValue> m_replaced;
    QString m_saveProblem;
    bool m_withholdSaves = false;  // read-only, or the unreadable file could not be moved aside
};

}  // namespace sayvane
