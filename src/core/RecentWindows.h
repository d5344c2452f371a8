#pragma once

#include <QStringList>

namespace sayvane {

// The classes of the windows dictated into lately, newest first (at most
// ten, in memory only), so that Settings can offer them for a profile.
// Main thread only.
class RecentWindows final {
public:
    static constexpr qsizetype kKept = 10;

    static void note(const QString& windowClass);
    static QStringList all();
};

}  // namespace sayvane
