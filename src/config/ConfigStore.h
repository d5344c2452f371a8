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
    // Migrates the legacy folder, then loads config.json. With no file the
    // defaults are used and written at once. A file that cannot be read or
    // decoded leaves the defaults in memory; that file is moved aside (and a
    // log line says where) just before the first save, so it is never
    // overwritten.
    explicit ConfigStore(QObject* parent = nullptr);

    const Config& config() const { return m_config; }

    // Announces the new value through willChange (before it is stored), stores
    // it, and saves the file when it differs from the previous value.
    void setConfig(const Config& config);

    // Calls `observer` at once with the current value and then with every
    // newly assigned value, until `receiver` is destroyed.
    QMetaObject::Connection subscribe(QObject* receiver,
                                      std::function<void(const Config&)> observer);

signals:
    // Sent for every assignment, before the value is stored: take the value
    // from the argument, not from config().
    void willChange(const sayvane::Config& newValue);
    // Sent for every assignment, after the value is stored.
    void changed();

private:
    void save();

    Config m_config;
    bool m_setAsideBeforeSave = false;
};

}  // namespace sayvane
