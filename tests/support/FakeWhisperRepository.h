#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sayvane::test {

// A stand-in for the whisper.cpp git repository, for the whisper-server
// install script: tag v9.9.9 builds a server from `releaseServer` (C source;
// by default one that prints "fake whisper-server <build type>"), branch main
// a newer one printing "fake whisper-server main", branch broken one that
// does not compile. Like whisper.cpp it builds shared libraries unless told
// otherwise, but refuses to; and it has a second target that cannot compile,
// so a successful install also shows that only `whisper-server` was built,
// statically. Made with git in a temporary folder, never the network.
class FakeWhisperRepository {
public:
    explicit FakeWhisperRepository(const QByteArray& releaseServer = defaultServer());

    // "file://…", for --repo or SAYVANE_WHISPER_REPO.
    const QString& url() const { return m_url; }
    // What went wrong making it (empty when it is ready).
    const QString& error() const { return m_error; }

    // A server that prints "fake whisper-server <build type>".
    static QByteArray defaultServer();
    // A server that becomes `program` (with its own arguments), so what the
    // script installs behaves as that program does.
    static QByteArray serverRunning(const QString& program);

private:
    QTemporaryDir m_dir;
    QString m_url;
    QString m_error;
};

// A folder of links to every program of the system except git, apt and
// sudo, for a PATH on which building whisper-server cannot start.
QString pathWithoutGit(const QTemporaryDir& dir);

}  // namespace sayvane::test
