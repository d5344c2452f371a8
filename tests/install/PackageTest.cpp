// scripts/package.sh as a release would run it, with the whisper-server this
// build already made bundled in (so the engine is not compiled twice): the
// package holds the engine and its licence, and the program unpacked from
// it finds that engine. Sayvane itself is built again in release form, in a
// folder of this build tree kept between runs, so a second run is quick.
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using sayvane::test::ProgramRun;
using sayvane::test::runProgram;

TEST(Package, HoldsTheEngineAndItsLicenceAndTheUnpackedProgramFindsIt)
{
    const QString engine = QStringLiteral(SAYVANE_ENGINE_BINARY);
    ASSERT_TRUE(QFileInfo(engine).isExecutable()) << "the build makes " << engine.toStdString();
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    ASSERT_FALSE(dpkgDeb.isEmpty()) << "dpkg-deb is missing; scripts/setup.sh installs it";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString buildDir = QStringLiteral(SAYVANE_PACKAGE_BUILD_DIR);
    environment.insert(QStringLiteral("SAYVANE_PACKAGE_BUILD_DIR"), buildDir);
    QStringList arguments{QStringLiteral(SAYVANE_SOURCE_DIR "/scripts/package.sh"), QStringLiteral("--engine-binary"),
                          engine};
    // The compiler cache this build uses, if any, serves the package's build too.
    for (const char* launcher :
         {"CMAKE_C_COMPILER_LAUNCHER=" SAYVANE_C_LAUNCHER, "CMAKE_CXX_COMPILER_LAUNCHER=" SAYVANE_CXX_LAUNCHER}) {
        if (!QString::fromLatin1(launcher).endsWith(QLatin1Char('=')))
            arguments << QStringLiteral("-D") + QString::fromLatin1(launcher);
    }
    const ProgramRun package =
        runProgram(QStringLiteral("bash"), arguments, environment, QStringLiteral(SAYVANE_SOURCE_DIR), 1700000);
    ASSERT_EQ(package.exitCode, 0) << package.describe();
    const QStringList debs = QDir(buildDir).entryList({QStringLiteral("sayvane_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << package.describe();
    const QString deb = buildDir + QLatin1Char('/') + debs.first();

    // The engine, executable, where the program looks first.
    const ProgramRun contents = runProgram(dpkgDeb, {QStringLiteral("-c"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.describe();
    const QString engineLine =
        contents.out.split(QLatin1Char('\n')).filter(QStringLiteral(" ./usr/libexec/sayvane/whisper-server")).value(0);
    EXPECT_TRUE(engineLine.startsWith(QStringLiteral("-rwxr-xr-x"))) << contents.out.toStdString();
    const ProgramRun description = runProgram(dpkgDeb, {QStringLiteral("-f"), deb, QStringLiteral("Description")});
    EXPECT_TRUE(description.out.contains(QStringLiteral("/usr/libexec/sayvane/whisper-server")))
        << description.out.toStdString();

    // Unpacked into a scratch root: the licence stanza, and a program that
    // finds its engine.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const ProgramRun unpack = runProgram(dpkgDeb, {QStringLiteral("-x"), deb, root.path()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.describe();
    QFile copyright(root.path() + QStringLiteral("/usr/share/doc/sayvane/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString licence = QString::fromUtf8(copyright.readAll());
    EXPECT_TRUE(licence.contains(QStringLiteral("Files: usr/libexec/sayvane/whisper-server\n")))
        << licence.toStdString();
    const qsizetype stanza = licence.indexOf(QStringLiteral("Files: usr/libexec/sayvane/whisper-server"));
    EXPECT_TRUE(licence.indexOf(QStringLiteral("License: MIT"), stanza) > stanza) << licence.toStdString();
    EXPECT_TRUE(licence.contains(QStringLiteral("Permission is hereby granted, free of charge")));

    QTemporaryDir home;
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        user.insert(QString::fromLatin1(name), home.path() + QLatin1Char('/') + QString::fromLatin1(name));
    // Nothing else to find: no whisper-server on the way.
    user.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QString program = root.path() + QStringLiteral("/usr/bin/sayvane");
    const ProgramRun check = runProgram(program, {QStringLiteral("--check")}, user);
    EXPECT_TRUE(
        check.out.contains(QStringLiteral("whisper-server: ")
                           + QDir::cleanPath(root.path() + QStringLiteral("/usr/libexec/sayvane/whisper-server"))))
        << check.describe();
}

}  // namespace
