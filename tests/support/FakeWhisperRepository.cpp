#include "support/FakeWhisperRepository.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace sayvane::test {

QByteArray FakeWhisperRepository::defaultServer()
{
    return "#include <stdio.h>\nint main(void) { puts(\"fake whisper-server \" BUILD_TYPE); return 0; }\n";
}

QByteArray FakeWhisperRepository::serverRunning(const QString& program)
{
    QByteArray quoted = program.toUtf8();
    quoted.replace("\\", "\\\\").replace("\"", "\\\"");
    return "#include <unistd.h>\nint main(int argc, char** argv) { (void)argc; execv(\"" + quoted
        + "\", argv); return 127; }\n";
}

FakeWhisperRepository::FakeWhisperRepository(const QByteArray& releaseServer)
{
    const QString repo = m_dir.filePath(QStringLiteral("whisper.cpp"));
    QDir().mkpath(repo);
    auto git = [&](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("git"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                                  QStringLiteral("user.email=test@localhost"), QStringLiteral("-C"), repo}
                          + arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            m_error += QStringLiteral("git ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromUtf8(process.readAllStandardError());
    };
    const auto server = [&](const QByteArray& source) { writeFile(repo + QStringLiteral("/server.c"), source); };
    writeFile(repo + QStringLiteral("/CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\n"
              "project(fake-whisper C)\n"
              "option(BUILD_SHARED_LIBS \"shared, as whisper.cpp builds by default\" ON)\n"
              "if(BUILD_SHARED_LIBS)\n  message(FATAL_ERROR \"a shared build\")\nendif()\n"
              "set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)\n"
              "add_executable(whisper-server server.c)\n"
              "target_compile_definitions(whisper-server PRIVATE BUILD_TYPE=\"${CMAKE_BUILD_TYPE}\")\n"
              "add_executable(whisper-cli cli.c)\n");
    writeFile(repo + QStringLiteral("/cli.c"), "#error only whisper-server is built\n");
    server(releaseServer);
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    git({QStringLiteral("add"), QStringLiteral(".")});
    git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("release")});
    git({QStringLiteral("tag"), QStringLiteral("v9.9.9")});
    server("#include <stdio.h>\nint main(void) { puts(\"fake whisper-server main\"); return 0; }\n");
    git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("newer")});
    git({QStringLiteral("checkout"), QStringLiteral("-qb"), QStringLiteral("broken")});
    server("not C at all");
    git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("broken")});
    m_url = QStringLiteral("file://") + repo;
}

QString pathWithoutGit(const QTemporaryDir& dir)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    for (const char* system : {"/usr/bin", "/usr/sbin", "/bin", "/sbin"}) {
        for (const QFileInfo& tool : QDir(QString::fromLatin1(system)).entryInfoList(QDir::Files)) {
            const QString name = tool.fileName();
            if (name.startsWith(QLatin1String("git")) || name.startsWith(QLatin1String("apt"))
                || name == QLatin1String("sudo"))
                continue;
            QFile::link(tool.absoluteFilePath(), bin + QLatin1Char('/') + name);
        }
    }
    return bin;
}

}  // namespace sayvane::test
