#include "core/RecentWindows.h"

namespace sayvane {

namespace {

QStringList& recent()
{
    static QStringList list;
    return list;
}

}  // namespace

void RecentWindows::note(const QString& windowClass)
{
    if (windowClass.trimmed().isEmpty())
        return;
    QStringList& list = recent();
    list.removeAll(windowClass);
    list.prepend(windowClass);
    while (list.size() > kKept)
        list.removeLast();
}

QStringList RecentWindows::all() { return recent(); }

}  // namespace sayvane
