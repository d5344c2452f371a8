#pragma once

#include "config/Config.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace sayvane {

class Clock;

// Settings' "Test connection": asks the remote service of a configuration for
// its model list (and, for a custom server, its health check) and says in
// words what it found. Sends no audio. The key goes only to the configured
// host, and redirects are not followed.
namespace RemoteProbe {

struct Report {
    bool reachable = false;  // an HTTP answer came back
    bool needsKey = false;   // the service refused the request for want of a (valid) key
    QStringList models;      // the models it offers, in its order; empty when it lists none
    QString summary;         // what was found, in a sentence or two
};

// Calls `done` exactly once on the main thread, within `within` (plus a
// moment); before returning when the configuration has no usable address.
void probe(const Config& config, Clock& clock, std::function<void(const Report&)> done,
           std::chrono::milliseconds within = std::chrono::milliseconds(5000));

}  // namespace RemoteProbe

}  // namespace sayvane
