#pragma once

#include <QByteArray>
#include <QString>

namespace sayvane {

// The files Sayvane keeps for the user alone (the remote-desktop token, the
// kept recordings, the small state files) are never followed through a
// symbolic link: whoever could put a link there would otherwise have us send
// another file's content, or overwrite it. A link found in such a place is
// removed and logged; only regular files are read, never beyond a size
// limit and never blocking on a FIFO or a device; a write replaces the file
// itself (owner-only from its first byte), never what a link points to.
// config.json is not one of these: it is written through a link on purpose
// (ConfigFile).
namespace PrivateFile {

struct Read {
    enum class Outcome { missing, read, unreadable };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;  // when read
    QString problem;   // when unreadable, for the log: "not a regular file", …
};

// The regular file at `path`, at most `maxBytes` long. A symbolic link there
// is removed (logged) and counts as missing.
Read read(const QString& path, qint64 maxBytes);

// Writes all of `bytes` to `fd`, going on after interruptions; false when
// the system refuses or writes nothing.
bool writeAll(int fd, const QByteArray& bytes);

// What the file opened as `fd` (non-blocking) holds, when it is a regular
// file of at most `maxBytes`; `fd` is closed. `tooLarge` is the problem a
// larger one is said to have.
Read readOpened(int fd, qint64 maxBytes, const QString& tooLarge);

// Writes `bytes` as the file at `path`, mode 0600, through a temporary file
// beside it renamed into place; a symbolic link at `path` is replaced, not
// followed (logged). Returns whether it worked.
bool write(const QString& path, const QByteArray& bytes);

// Removes a symbolic link at `path` (logged). Returns whether there was one.
bool removeLink(const QString& path);

// Leaves at `path` a regular file or nothing: a link, a FIFO, a socket or a
// device node there is removed (logged); a folder stays.
void keepRegularOrNothing(const QString& path);

// Whether `path` names a symbolic link.
bool isLink(const QString& path);

// A regular file at `path` that others may read or write is made
// owner-only (logged); a link there is removed. Nothing else changes.
void tighten(const QString& path);

}  // namespace PrivateFile

}  // namespace sayvane
