#pragma once

#include <QByteArray>
#include <QString>

namespace sayvane::test {

// The whole file, or empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the file (and its folders), replacing what was there, with `mode`.
// Returns whether it worked.
bool writeFile(const QString& path, const QByteArray& bytes, int mode = 0644);
// A symbolic link at `link` to `target` (which need not exist), as given.
bool makeLink(const QString& target, const QString& link);
// The permission bits of the file, or -1 when it does not exist.
int fileMode(const QString& path);

}  // namespace sayvane::test
