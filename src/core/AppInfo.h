#pragma once

#include <QString>

namespace sayvane {

// The application's identity, fixed at build time.
namespace AppInfo {

// "Sayvane".
QString name();
// The application id used for the desktop entry, icons and autostart file.
QString applicationId();
// The marketing version such as "0.1.0"; empty in a build without one.
QString version();
// The build number as text such as "42"; empty in a build without one.
QString buildNumber();
// The build number as a number; 0 when it is missing or not a number.
long long buildNumberValue();

}  // namespace AppInfo

}  // namespace sayvane
