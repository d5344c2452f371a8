#pragma once

#include "config/Log.h"

#include <QFile>
#include <QStringList>

namespace sayvane::test {

// The messages of sayvane.log written so far (time stamps cut off).
inline QStringList logMessages()
{
    Log::flush();
    QFile file(Log::dir() + QStringLiteral("/sayvane.log"));
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.size() > 20)
            messages.append(line.mid(20));
    }
    return messages;
}

}  // namespace sayvane::test
