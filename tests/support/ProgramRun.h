#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace sayvane::test {

// How a program run to its end went, as tests read it.
struct ProgramRun {
    // -1 when it crashed or did not end in time.
    int exitCode = -1;
    QString out;
    QString err;

    // Its exit code and both outputs, for a failure message.
    std::string describe() const;
};

// Runs `program` with `arguments` in `env` (in `workingDir`, when given),
// with no standard input, and waits up to `limitMs` for it to end; one that
// does not is killed, and says so in `err`.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                      const QString& workingDir = {}, int limitMs = 120000);

}  // namespace sayvane::test
