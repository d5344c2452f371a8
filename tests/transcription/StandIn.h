#pragma once

#include "support/LogLines.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sayvane::test {

// Steers the whisper-server stand-in (tests/support/whisper-standin) through
// its control file and reads back its record. Every stand-in started while
// this object lives uses them (they travel in the environment).
class StandIn {
public:
    StandIn();
    ~StandIn();

    static QString path();

    // Replaces the whole control file.
    void control(const QJsonObject& settings);

    QList<QJsonObject> events() const;
    QList<QJsonObject> starts() const;
    // How many stand-ins have bound their port so far.
    int listening() const;
    // Requests with this method and path, in order, leaving out the engine's
    // own warm-up transcriptions (see warmUps).
    QList<QJsonObject> requests(const QString& method, const QString& path) const;
    // The warm-up transcriptions posted to `path`: one silent second each.
    QList<QJsonObject> warmUps(const QString& path) const;
    static bool isWarmUp(const QJsonObject& request);

private:
    QTemporaryDir m_dir;
    bool m_inherited = false;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int freePort();
// A free port P whose number followed by one more digit is free as well.
int freePortWithFreeExtension(int digit);

// Whether a real whisper-server is installed where the locator looks before
// the PATH (bundled, /usr/local/bin, /usr/bin): a test that needs none to be
// found skips then.
bool systemServerInstalled();

// The names and values of a recorded request's parts, "name=value" (file
// parts as "name;filename;contentType;size").
QStringList partSummary(const QJsonObject& request);

}  // namespace sayvane::test
