// What `cmake --install` and the Debian package put on a user's system: the
// prefix layout, a desktop entry and AppStream metadata that the desktop's own
// validators accept, the generated cue sounds, and a package that depends on
// what the program loads and holds nothing outside /usr.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const QString kAppId = QStringLiteral(SAYVANE_APP_ID);
const QString kVersion = QStringLiteral(SAYVANE_PROJECT_VERSION);

struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;

    QString describe() const { return QStringLiteral("exit %1\n%2\n%3").arg(exitCode).arg(out, err); }
};

ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                         const QString& workingDir = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start();
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.err = QStringLiteral("could not start ") + program;
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString requireTool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is missing; scripts/setup.sh installs it";
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The key=value lines of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// The icons the build installs: every SVG in data/icons, the application icon
// under its id in apps/, the others as id-prefixed status icons.
QStringList expectedIconFiles()
{
    QStringList files;
    const QDir icons(QStringLiteral(SAYVANE_SOURCE_DIR "/data/icons"));
    for (const QFileInfo& svg : icons.entryInfoList({QStringLiteral("*.svg")}, QDir::Files)) {
        const QString base = svg.completeBaseName();
        if (base == kAppId)
            files << QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg");
        else
            files << QStringLiteral("share/icons/hicolor/scalable/status/") + kAppId + QLatin1Char('-') + base
                    + QStringLiteral(".svg");
    }
    return files;
}

const char* const kCues[] = {"pop", "tink", "bottle"};

QStringList expectedFiles()
{
    QStringList files{
        QStringLiteral("bin/sayvane"),
        QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/sayvane/README"),
        QStringLiteral("share/sayvane/install-whisper-server.sh"),
        QStringLiteral("share/doc/sayvane/copyright"),
    };
    for (const char* cue : kCues)
        files << QStringLiteral("share/sayvane/sounds/%1.wav").arg(QLatin1String(cue));
    files << expectedIconFiles();
    return files;
}

// One install into a temporary prefix, shared by the tests that look at it.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_prefix->isValid());
        s_install = runProcess(QStringLiteral(SAYVANE_CMAKE),
                               {QStringLiteral("--install"), QStringLiteral(SAYVANE_BUILD_DIR),
                                QStringLiteral("--prefix"), s_prefix->path()});
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override { ASSERT_EQ(s_install.exitCode, 0) << s_install.describe().toStdString(); }

    static QString installed(const QString& relative) { return s_prefix->path() + QLatin1Char('/') + relative; }

    static std::unique_ptr<QTemporaryDir> s_prefix;
    static ProcessResult s_install;
};

std::unique_ptr<QTemporaryDir> InstalledTree::s_prefix;
ProcessResult InstalledTree::s_install;

TEST_F(InstalledTree, LaysOutAStandardPrefixAndNothingElse)
{
    const QStringList expected = expectedFiles();
    ASSERT_GE(expectedIconFiles().size(), 2) << "data/icons should hold the application and tray icons";
    for (const QString& file : expected)
        EXPECT_TRUE(QFileInfo(installed(file)).isFile()) << file.toStdString();

    const QFileInfo program(installed(QStringLiteral("bin/sayvane")));
    EXPECT_TRUE(program.isExecutable());
    // The bundled whisper-server's folder exists, even when empty.
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("libexec/sayvane"))).isDir());

    // Every other file stays inside the folders that belong to the program.
    const QStringList allowed{
        QStringLiteral("share/sayvane/"),
        QStringLiteral("libexec/sayvane/"),
    };
    const QSet<QString> known(expected.begin(), expected.end());
    QDirIterator it(s_prefix->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(s_prefix->path()).relativeFilePath(it.next());
        const bool inOwnFolder =
            std::any_of(allowed.begin(), allowed.end(), [&](const QString& dir) { return relative.startsWith(dir); });
        EXPECT_TRUE(known.contains(relative) || inOwnFolder) << "unexpected file " << relative.toStdString();
    }
}

TEST_F(InstalledTree, CopyrightFileNamesTheLicence)
{
    // Debian's machine-readable format, pointing at the system's copy of the text.
    const QString copyright = QString::fromUtf8(readAll(installed(QStringLiteral("share/doc/sayvane/copyright"))));
    EXPECT_TRUE(copyright.startsWith(
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    EXPECT_TRUE(copyright.contains(QStringLiteral("\nLicense: GPL-3+\n"))) << copyright.toStdString();
    EXPECT_TRUE(copyright.contains(QStringLiteral("/usr/share/common-licenses/GPL-3")));
    // The tree's own LICENSE is that text.
    EXPECT_EQ(readAll(QStringLiteral(SAYVANE_SOURCE_DIR "/LICENSE")),
              readAll(QStringLiteral("/usr/share/common-licenses/GPL-3")));
}

TEST_F(InstalledTree, InstalledProgramRuns)
{
    const ProcessResult version =
        runProcess(installed(QStringLiteral("bin/sayvane")), {QStringLiteral("--version")}, 20000);
    EXPECT_EQ(version.exitCode, 0) << version.describe().toStdString();
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("Sayvane ") + kVersion)) << version.out.toStdString();

    // The whisper-server installer the Welcome window runs is there, as the
    // source tree's script, and runs.
    const QString script = installed(QStringLiteral("share/sayvane/install-whisper-server.sh"));
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    EXPECT_EQ(readAll(script), readAll(QStringLiteral(SAYVANE_SOURCE_DIR "/scripts/install-whisper-server.sh")));
    const ProcessResult help = runProcess(script, {QStringLiteral("--help")}, 20000);
    EXPECT_EQ(help.exitCode, 0) << help.describe().toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--no-install-packages"))) << help.out.toStdString();
}

TEST_F(InstalledTree, DesktopEntryIsValidAndLaunchesTheProgram)
{
    const QString path = installed(QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"));
    const ProcessResult validate = runProcess(requireTool("desktop-file-validate"), {path});
    EXPECT_EQ(validate.exitCode, 0) << validate.describe().toStdString();
    // desktop-file-validate passes hints with exit 0; there should be none.
    EXPECT_EQ(validate.out.trimmed(), QString()) << validate.out.toStdString();

    const QMap<QString, QString> entry = desktopEntry(path);
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Sayvane"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("sayvane"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), kAppId);
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    EXPECT_EQ(entry.value(QStringLiteral("StartupNotify")), QStringLiteral("false"));
    EXPECT_TRUE(entry.value(QStringLiteral("Categories")).contains(QStringLiteral("Utility;")));
    EXPECT_TRUE(entry.value(QStringLiteral("Keywords")).contains(QStringLiteral("dictation;")));
    // The icon it names is installed under that name.
    EXPECT_TRUE(QFileInfo::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"))));
}

TEST_F(InstalledTree, AppStreamMetadataIsValidOffline)
{
    const QString path = installed(QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"));
    const ProcessResult validate =
        runProcess(requireTool("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
    EXPECT_EQ(validate.exitCode, 0) << validate.describe().toStdString();

    QXmlStreamReader xml(readAll(path));
    QString id, launchable, captions, releaseVersion, releaseDate, projectLicense;
    QStringList images;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("id"))
            id = xml.readElementText();
        else if (name == QLatin1String("project_license"))
            projectLicense = xml.readElementText();
        else if (name == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (name == QLatin1String("caption"))
            captions += xml.readElementText();
        else if (name == QLatin1String("image"))
            images << xml.readElementText();
        else if (name == QLatin1String("release") && releaseVersion.isEmpty()) {
            releaseVersion = xml.attributes().value(QLatin1String("version")).toString();
            releaseDate = xml.attributes().value(QLatin1String("date")).toString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, kAppId);
    EXPECT_EQ(launchable, kAppId + QStringLiteral(".desktop"));
    EXPECT_EQ(projectLicense, QStringLiteral("GPL-3.0-or-later"));
    EXPECT_FALSE(captions.trimmed().isEmpty());
    ASSERT_FALSE(images.isEmpty());
    for (const QString& image : images)
        EXPECT_TRUE(image.startsWith(QStringLiteral("https://"))) << image.toStdString();
    // The newest release entry is this build's version.
    EXPECT_EQ(releaseVersion, kVersion);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(releaseDate).hasMatch());
}

// --- Cue sounds --------------------------------------------------------------

struct Wav {
    QString error;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (std::uint32_t(u[3]) << 24);
}
std::uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | (u[1] << 8));
}

// A strict reader for the RIFF/WAVE PCM files the build writes.
Wav parseWav(const QByteArray& bytes)
{
    Wav wav;
    const char* d = bytes.constData();
    if (bytes.size() < 44 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        wav.error = QStringLiteral("no RIFF/WAVE header");
        return wav;
    }
    if (le32(d + 4) + 8 != std::uint32_t(bytes.size())) {
        wav.error = QStringLiteral("RIFF size %1 does not match file size %2").arg(le32(d + 4)).arg(bytes.size());
        return wav;
    }
    qsizetype pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= bytes.size()) {
        const QByteArray tag(d + pos, 4);
        const std::uint32_t size = le32(d + pos + 4);
        const qsizetype body = pos + 8;
        if (body + qsizetype(size) > bytes.size()) {
            wav.error = QStringLiteral("chunk %1 runs past the end").arg(QString::fromLatin1(tag));
            return wav;
        }
        if (tag == "fmt ") {
            if (size < 16 || le16(d + body) != 1) {
                wav.error = QStringLiteral("not PCM");
                return wav;
            }
            wav.channels = le16(d + body + 2);
            wav.rate = int(le32(d + body + 4));
            wav.bits = le16(d + body + 14);
            haveFormat = true;
        } else if (tag == "data") {
            if (!haveFormat || wav.bits != 16 || size % 2 != 0) {
                wav.error = QStringLiteral("data before fmt, or not 16-bit");
                return wav;
            }
            wav.samples.resize(size / 2);
            for (std::size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = std::int16_t(le16(d + body + 2 * qsizetype(i)));
            return wav;
        }
        pos = body + size + (size & 1);
    }
    wav.error = QStringLiteral("no data chunk");
    return wav;
}

TEST_F(InstalledTree, CueSoundsAreShortQuietAndClickFree)
{
    QSet<QByteArray> distinct;
    for (const char* cue : kCues) {
        SCOPED_TRACE(cue);
        const QString relative = QStringLiteral("share/sayvane/sounds/%1.wav").arg(QLatin1String(cue));
        const QByteArray bytes = readAll(installed(relative));
        // The installed file is the one the build tree's program plays.
        EXPECT_EQ(bytes, readAll(QStringLiteral(SAYVANE_BUILD_DIR "/") + relative));
        distinct.insert(bytes);

        const Wav wav = parseWav(bytes);
        ASSERT_TRUE(wav.error.isEmpty()) << wav.error.toStdString();
        EXPECT_EQ(wav.channels, 1);
        EXPECT_GE(wav.rate, 16000);
        EXPECT_LE(wav.rate, 48000);
        ASSERT_FALSE(wav.samples.empty());

        const double seconds = double(wav.samples.size()) / wav.rate;
        EXPECT_GE(seconds, 0.04);
        EXPECT_LE(seconds, 0.3);

        int peak = 0;
        double energy = 0;
        for (std::int16_t s : wav.samples) {
            peak = std::max(peak, std::abs(int(s)));
            energy += double(s) * s;
        }
        const double rms = std::sqrt(energy / double(wav.samples.size())) / 32768.0;
        // Audible, but far from full scale: a cue, never a clipped blast.
        EXPECT_GE(peak / 32768.0, 0.05);
        EXPECT_LE(peak / 32768.0, 0.5);
        EXPECT_GE(rms, 0.01);

        // Fades at both ends: no step from or to silence, which would click.
        EXPECT_LE(std::abs(int(wav.samples.front())), 0.01 * 32768);
        EXPECT_LE(std::abs(int(wav.samples.back())), 0.01 * 32768);
        const std::size_t edge = std::size_t(wav.rate / 2000);  // half a millisecond
        for (std::size_t i = 0; i < edge; ++i) {
            EXPECT_LE(std::abs(int(wav.samples[i])), 0.2 * peak) << "sample " << i;
            EXPECT_LE(std::abs(int(wav.samples[wav.samples.size() - 1 - i])), 0.2 * peak) << "sample from end " << i;
        }
    }
    EXPECT_EQ(distinct.size(), qsizetype(std::size(kCues)));
}

TEST(CueSoundReader, RejectsBrokenFiles)
{
    QByteArray good("RIFF", 4);
    auto put32 = [](QByteArray& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [](QByteArray& b, std::uint16_t v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    put32(good, 36 + 4);
    good.append("WAVEfmt ", 8);
    put32(good, 16);
    put16(good, 1);
    put16(good, 1);
    put32(good, 48000);
    put32(good, 96000);
    put16(good, 2);
    put16(good, 16);
    good.append("data", 4);
    put32(good, 4);
    put16(good, 100);
    put16(good, std::uint16_t(-100));
    const Wav ok = parseWav(good);
    ASSERT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
    EXPECT_EQ(ok.samples, (std::vector<std::int16_t>{100, -100}));

    QByteArray truncated = good.left(good.size() - 2);
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray floatFormat = good;
    floatFormat[20] = 3;
    for (const QByteArray& bad : {truncated, wrongMagic, floatFormat})
        EXPECT_FALSE(parseWav(bad).error.isEmpty());
}

// --- Debian package ------------------------------------------------------------

// The package names a Depends field asks for, alternatives included,
// without version constraints.
QSet<QString> dependencyNames(const QString& depends)
{
    QSet<QString> names;
    for (const QString& clause : depends.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        QString name = clause.trimmed();
        name = name.left(name.indexOf(QLatin1Char('('))).trimmed();
        name = name.section(QLatin1Char(':'), 0, 0);
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

TEST(DebianPackage, DependsOnWhatTheProgramLoadsAndStaysInsideUsr)
{
    const QString dpkgDeb = requireTool("dpkg-deb");
    requireTool("dpkg-shlibdeps");
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const ProcessResult cpack =
        runProcess(QStringLiteral(SAYVANE_CPACK),
                   {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                    QStringLiteral(SAYVANE_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
                   540000, QStringLiteral(SAYVANE_BUILD_DIR));
    ASSERT_EQ(cpack.exitCode, 0) << cpack.describe().toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("sayvane_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << cpack.out.toStdString();
    const QString deb = out.path() + QLatin1Char('/') + debs.first();

    auto field = [&](const char* name) {
        return runProcess(dpkgDeb, {QStringLiteral("-f"), deb, QString::fromLatin1(name)}).out.trimmed();
    };
    EXPECT_EQ(field("Package"), QStringLiteral("sayvane"));
    EXPECT_TRUE(field("Version").startsWith(kVersion)) << field("Version").toStdString();
    EXPECT_FALSE(field("Maintainer").isEmpty());
    EXPECT_FALSE(field("Description").isEmpty());

    const QSet<QString> depends = dependencyNames(field("Depends"));
    const char* const required[] = {
        "libqt6core6",        "libqt6gui6",      "libqt6widgets6", "libqt6network6", "libqt6dbus6",
        "libqt6svg6",         "qt6-qpa-plugins", "libsoxr0",       "libpulse0",      "libcanberra0",
        "libcanberra-pulse",  "libx11-6",        "libxi6",         "libxtst6",       "libxcb1",
        "libwayland-client0", "libc6",
    };
    for (const char* package : required)
        EXPECT_TRUE(depends.contains(QString::fromLatin1(package)))
            << package << " missing from Depends: " << field("Depends").toStdString();
    // What Wayland desktops need at run time but the program does not link.
    const QSet<QString> recommends = dependencyNames(field("Recommends"));
    for (const char* package : {"wtype", "xdg-desktop-portal", "qt6-wayland"})
        EXPECT_TRUE(recommends.contains(QString::fromLatin1(package)))
            << package << " missing from Recommends: " << field("Recommends").toStdString();

    // No maintainer scripts: installing and removing is dpkg's own work.
    const ProcessResult info = runProcess(dpkgDeb, {QStringLiteral("-I"), deb});
    ASSERT_EQ(info.exitCode, 0) << info.describe().toStdString();
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(info.out.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(script)))))
            << info.out.toStdString();

    const ProcessResult contents = runProcess(dpkgDeb, {QStringLiteral("-c"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.describe().toStdString();
    QSet<QString> paths;
    for (const QString& line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "-rwxr-xr-x root/root 12345 2026-12-18 10:00 ./usr/bin/sayvane"
        const QString path = line.section(QLatin1Char(' '), -1);
        EXPECT_TRUE(path == QStringLiteral("./") || path.startsWith(QStringLiteral("./usr/")))
            << "outside /usr: " << path.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" root/root "))) << line.toStdString();
        paths.insert(path);
    }
    for (const QString& file : expectedFiles())
        EXPECT_TRUE(paths.contains(QStringLiteral("./usr/") + file)) << file.toStdString();
    EXPECT_TRUE(paths.contains(QStringLiteral("./usr/libexec/sayvane/")));
    const QString programLine =
        contents.out.split(QLatin1Char('\n')).filter(QStringLiteral(" ./usr/bin/sayvane")).value(0);
    EXPECT_TRUE(programLine.startsWith(QStringLiteral("-rwxr-xr-x"))) << programLine.toStdString();
}

}  // namespace
