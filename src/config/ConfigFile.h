#pragma once

#include "config/PrivateFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sayvane {

// Reading and writing config.json safely. A settings file is read only when
// it is a regular file (through symbolic links) of a sane size, without ever
// blocking on something that only looks like one (a FIFO, a device); it is
// written through a temporary file that replaces the real file in one rename,
// owner-only from its first byte, and through a symbolic link the link's
// target is replaced, so the link stays; only a regular file is ever
// replaced, so a link to a device or a folder is refused.
namespace ConfigFile {

// Larger files are not settings.
constexpr qint64 kMaxBytes = 1 << 20;

// The same record as a private file's read.
using Read = PrivateFile::Read;

// The file at `path`, following symbolic links.
Read read(const QString& path, qint64 maxBytes = kMaxBytes);

// Writes `bytes` as the file at `path` with permissions 0600 (see above).
// Only a regular file (or a name not taken yet) is replaced: a link to
// anything else, a device say, is refused. Returns whether it worked;
// `reason`, when given, then receives why not, in the user's language.
bool write(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Why a write of `size` bytes to `path` would fail now, found by writing
// them to a temporary file beside the real one and removing it; empty when
// it would work. The real file is left as it is.
QString writeProblem(const QString& path, qsizetype size);

// Takes every permission but the owner's read and write from the regular
// file at `path` (through links) when it has any. Returns its earlier
// permission bits when it changed them.
std::optional<unsigned> tightenToOwnerOnly(const QString& path);

// The file a write to `path` replaces: `path` itself, or the end of the
// chain of symbolic links that starts there (which need not exist yet).
QString writeTarget(const QString& path);

// Whether anything is at `path`, a dangling symbolic link included.
bool entryExists(const QString& path);

}  // namespace ConfigFile

}  // namespace sayvane
