#pragma once

// Small helpers the benchmarks share: a free loopback port, the median of
// some timings, and waiting on a condition while the event loop runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace sayvane::bench {

// A loopback port nothing listens on at the moment.
inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
// It sleeps between events: processEvents with a time limit returns at once
// when nothing is pending, so a loop of it would keep a core busy, and a
// benchmark process that spins on one of the engine's cores holds up every
// one of the engine's threads at each of their meeting points.
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;  // an event at least every 10 ms, to look at `done` again
    wake.start(10);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

}  // namespace sayvane::bench
