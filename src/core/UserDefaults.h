#pragma once

#include <QString>
#include <QVariant>

namespace sayvane {

// The few small values Sayvane remembers besides config.json
// ("hasSeenWelcome", "lastUpdateCheck", the Settings window's size), kept in an
// INI file in the state folder. Each call opens the file afresh, so the place
// follows the environment like every other path.
namespace UserDefaults {

bool boolValue(const QString& key, bool fallback = false);
double doubleValue(const QString& key, double fallback = 0.0);
// The value as text; `fallback` when the key is missing.
QString stringValue(const QString& key, const QString& fallback = QString());
bool contains(const QString& key);
void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);

inline constexpr const char* kHasSeenWelcome = "hasSeenWelcome";
inline constexpr const char* kLastUpdateCheck = "lastUpdateCheck";
// "WIDTHxHEIGHT" of the Settings window when it was last resized.
inline constexpr const char* kSettingsWindowSize = "settingsWindowSize";
// Sayvane has said once, with its Settings, that the desktop shows no tray.
inline constexpr const char* kToldNoTray = "toldNoTray";

}  // namespace UserDefaults

}  // namespace sayvane
