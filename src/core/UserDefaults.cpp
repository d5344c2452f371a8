#include "core/UserDefaults.h"

#include "core/Paths.h"

#include <QDir>
#include <QSettings>

namespace sayvane::UserDefaults {

namespace {

// The INI file is tiny and read rarely, so opening it on every call keeps the
// place in step with the environment without any caching.
QSettings open() { return QSettings(Paths::defaultsFile(), QSettings::IniFormat); }

}  // namespace

bool boolValue(const QString& key, bool fallback) { return open().value(key, fallback).toBool(); }

double doubleValue(const QString& key, double fallback)
{
    bool ok = false;
    const double value = open().value(key).toDouble(&ok);
    return ok ? value : fallback;
}

QString stringValue(const QString& key, const QString& fallback) { return open().value(key, fallback).toString(); }

bool contains(const QString& key) { return open().contains(key); }

void setValue(const QString& key, const QVariant& value)
{
    QDir().mkpath(Paths::logDir());
    QSettings settings = open();
    settings.setValue(key, value);
    settings.sync();
}

void remove(const QString& key)
{
    QSettings settings = open();
    settings.remove(key);
    settings.sync();
}

}  // namespace sayvane::UserDefaults
