#pragma once

#include <QString>

namespace sayvane {

// The process-wide log file, sayvane.log in the log folder, with one older
// generation (sayvane.log.1) kept once it grows past 1,000,000 bytes.
namespace Log {

// Appends "yyyy-MM-dd HH:mm:ss <message>\n". Callable from any thread; the
// caller only formats the line and queues it, and all file work happens in
// order on one background worker. Never reports a failure.
void log(const QString& message);

// The log folder, for components that keep their own files next to the log.
QString dir();

// Waits until every line logged so far has been written. Also runs at exit.
void flush();

}  // namespace Log

}  // namespace sayvane
