#include "app/SelfCheck.h"

#include "app/WaitTimes.h"
#include "config/ConfigFile.h"
#include "config/ConfigStore.h"
#include "config/ConfigTable.h"
#include "config/Log.h"
#include "core/AppInfo.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "models/GgmlModelFile.h"
#include "models/ModelChoice.h"
#include "models/WhisperModel.h"
#include "platform/PlatformServices.h"
#include "system/portal/GlobalShortcutsKeySource.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/EngineInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSystemTrayIcon>

namespace sayvane {

QString SelfCheck::versionLine()
{
    const QString version = AppInfo::version();
    const QString build = AppInfo::buildNumber();
    return AppInfo::name() + QLatin1Char(' ') + (version.isEmpty() ? QStringLiteral("dev") : version)
        + QStringLiteral(" (build ") + (build.isEmpty() ? QStringLiteral("–") : build) + QLatin1Char(')');
}

QStringList SelfCheck::describeWithTriggers(const PlatformServices& platform, const Config& config)
{
    // The other lines as they are before the wait below: the services
    // may learn more meanwhile, which a look must not depend on.
    QStringList lines = platform.describe();
    if (platform.keys.name != QLatin1String("portal") || !platform.makeKeySource)
        return lines;
    // The keys the desktop gave the shortcuts: a session of our own asks
    // for them (those of a Sayvane that runs are listed as they are).
    const std::unique_ptr<KeyEventSource> made = platform.makeKeySource();
    auto* shortcuts = dynamic_cast<portal::GlobalShortcutsKeySource*>(made.get());
    if (!shortcuts)
        return lines;
    shortcuts->setListFirst(true);
    shortcuts->grab(config.bindings());
    BackendInfo keys = platform.keys;
    if (shortcuts->open() && shortcuts->waitForBinding(kPortalAnswerMs))
        keys.note = shortcuts->backendInfo().note;
    else
        keys.note += QStringLiteral("; ") + tr("the desktop has not bound them yet");
    const QString before = QStringLiteral("keys: ") + platform.keys.describe();
    for (QString& line : lines)
        if (line == before)
            line = QStringLiteral("keys: ") + keys.describe();
    return lines;
}

SelfCheck::Report SelfCheck::run(const PlatformServices& platform)
{
    Report report;
    // A look only: an unreadable settings file stays for the next start to
    // keep aside and tell the user about.
    ConfigStore store(ConfigStore::Access::readOnly);
    const Config& config = store.config();
    bool transcriberOk = false;

    report.lines << QStringLiteral("config: ") + Paths::withTilde(Config::configURL());
    // What start-up would tell: a file not read, each value replaced, a move.
    for (const QString& line : store.loadProblem().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        report.lines << QStringLiteral("config: ") + line;
    // Whether a change made in Settings would be kept: the write is tried
    // beside the file, which stays as it is.
    QString cannotSave;
    if (QFileInfo(Paths::configFolder()).isDir())
        cannotSave = ConfigFile::writeProblem(Config::configURL(), config.toJson().size());
    if (!cannotSave.isEmpty())
        report.lines << QStringLiteral("config: ") + tr("changes cannot be saved: %1").arg(cannotSave);
    // The Settings titles of the values that were replaced, to choose again.
    QStringList replacedTitles;
    for (const ReplacedValue& value : store.replacedValues()) {
        const ConfigTable::Row* row = ConfigTable::find(value.key.section(QLatin1Char('.'), 0, 0));
        const QString title = row ? ConfigTable::title(*row) : QString();
        const QString shown = title.isEmpty() ? value.key : title;
        if (!replacedTitles.contains(shown))
            replacedTitles << shown;
    }
    report.lines << QStringLiteral("log: ")
            + Paths::withTilde(QDir(Log::dir()).filePath(QStringLiteral("sayvane.log")));
    // What the last dictations cost the user, as the log has them.
    constexpr int kWaitsShown = 5;
    report.lines << WaitTimes::checkLine(
        WaitTimes::fromLogFile(QDir(Log::dir()).filePath(QStringLiteral("sayvane.log")), kWaitsShown));

    if (config.provider == TranscriptionProvider::local) {
        const auto server = WhisperServerLocator::resolveServerPath(config.whisperServerPath);
        if (server) {
            report.lines << QStringLiteral("whisper-server: ") + *server;
        } else {
            report.lines << QStringLiteral("whisper-server: ")
                    + tr("none — %1 (looked at %2)")
                          .arg(PlatformTexts::serverNotFound(),
                               WhisperServerLocator::serverPathCandidates(config.whisperServerPath)
                                   .join(QStringLiteral(", ")));
        }
        const bool modelExists = QFileInfo(config.modelPath).isFile();
        // Sayvane uses a model from the folder while the configured one is missing.
        const std::optional<QString> folderModel = modelExists ? std::nullopt : ModelChoice::modelInFolder(config);
        if (folderModel)
            report.lines << QStringLiteral("model: ")
                    + tr("%1 (present, from the models folder; the configured %2 is missing)")
                          .arg(Paths::withTilde(*folderModel), Paths::withTilde(config.modelPath));
        else
            report.lines << QStringLiteral("model: ")
                    + (modelExists ? tr("%1 (present)") : tr("%1 (missing)")).arg(Paths::withTilde(config.modelPath));
        transcriberOk = server.has_value() && (modelExists || folderModel);
    } else {
        const bool hasKey = !config.apiKey().isEmpty();
        report.lines << QStringLiteral("whisper-server: ") + tr("not used (provider %1)").arg(title(config.provider));
        report.lines << QStringLiteral("api key: ") + (hasKey ? tr("present") : tr("missing — add it in Settings"));
        transcriberOk = hasKey;
    }

    const auto input = platform.audio->defaultInputDeviceName();
    report.lines << QStringLiteral("audio input: ") + (input ? *input : tr("none"));

    const bool access = platform.permissions->keyboardAccess();
    const bool keys = platform.keys.isAvailable() && access;
    // Why the dictation key cannot work, when it cannot.
    QString keysReason;
    if (!platform.keys.isAvailable()) {
        keysReason = platform.keys.unavailableReason;
    } else if (!access) {
        const BackendInfo probe = platform.permissions->backendInfo();
        keysReason = probe.isAvailable() ? platform.permissions->howToGrant() : probe.unavailableReason;
    }
    report.lines << QStringLiteral("global keys: ") + (keys ? tr("available") : tr("unavailable — %1").arg(keysReason));
    // The backend of each platform service, with the reason where one
    // cannot work here.
    report.lines << describeWithTriggers(platform, config);

    const bool tray = !platform.session.qtOffscreen() && QSystemTrayIcon::isSystemTrayAvailable();
    report.lines << QStringLiteral("tray: ")
            + (tray ? tr("present") : tr("absent — %1").arg(PlatformTexts::noTrayHost(platform.session.isGnome())));

    // Without keyboard access a desktop shortcut bound to the trigger still
    // dictates.
    const bool triggerOnly = !keys && platform.keys.name == QLatin1String("trigger");
    report.canDictate = transcriberOk && input.has_value() && (keys || triggerOnly);
    QString dictation = tr("not possible yet");
    if (report.canDictate)
        dictation = triggerOnly ? tr("ready through the trigger only (“sayvane --press” and “--release”, or "
                                     "“--toggle”, bound to a key in the desktop's shortcuts)")
                                : tr("ready");
    report.lines << QStringLiteral("dictation: ") + dictation;
    // The user's own settings are not in use, or changes to them would be
    // lost: that needs their attention first.
    const bool settingsUnread = store.settingsUnread();
    if (settingsUnread || !replacedTitles.isEmpty() || !cannotSave.isEmpty())
        report.canDictate = false;
    if (!report.canDictate)
        report.lines << nextSteps(config, {settingsUnread, replacedTitles, !cannotSave.isEmpty()}, input.has_value(),
                                  keys, keysReason);
    return report;
}

QStringList SelfCheck::nextSteps(const Config& config, const SettingsFile& file, bool audioInput, bool keys,
                                 const QString& keysReason)
{
    QStringList steps;
    const auto next = [&steps](const QString& text) { steps << QStringLiteral("next: ") + text; };
    if (file.unread)
        next(tr("open Settings and choose your settings again; the defaults are in use (see the config line "
                "above)"));
    if (!file.replacedTitles.isEmpty())
        next(tr("open Settings and choose these again, their defaults are in use: %1")
                 .arg(file.replacedTitles.join(QStringLiteral(", "))));
    if (file.cannotSave)
        next(tr("make room on the disk of %1, or make it writable, so that changes to the settings are kept")
                 .arg(Paths::withTilde(Paths::configFolder())));
    if (config.provider == TranscriptionProvider::local) {
        if (!WhisperServerLocator::resolveServerPath(config.whisperServerPath)) {
            const QString script = EngineInstaller::defaultScript();
            next(tr("install whisper-server for this user with %1 (needs git, cmake, make and a C++ compiler), or "
                    "set its path in Settings \u2192 Engine")
                     .arg(script.isEmpty() ? tr("scripts/install-whisper-server.sh from Sayvane's sources")
                                           : Paths::withTilde(script)));
        }
        if (!QFileInfo(config.modelPath).isFile() && !ModelChoice::modelInFolder(config)) {
            // Sayvane downloads one at its start only while the folder holds
            // no model file at all, and only with settings it could read.
            const QFileInfoList files =
                QDir(Config::modelsDir()).entryInfoList({QStringLiteral("*.bin")}, QDir::AllEntries | QDir::System);
            if (files.isEmpty() && !file.unread) {
                next(tr("get a speech model: start Sayvane, which downloads %1 when none is there, or pick one in "
                        "Settings \u2192 Model (models go into %2)")
                         .arg(ModelChoice::firstModel(ModelChoice::Computer::here(config), config.language).fileName,
                              Paths::withTilde(Config::modelsDir())));
            } else {
                next(tr("get a speech model: pick one in Settings \u2192 Model, or copy a ggml model into %1")
                         .arg(Paths::withTilde(Config::modelsDir())));
                for (const QFileInfo& info : files)
                    next(tr("replace %1, which is not a whole model: %2")
                             .arg(Paths::withTilde(info.filePath()), GgmlModelFile::problem(info.filePath())));
            }
        }
    } else if (config.apiKey().isEmpty()) {
        next(tr("add your %1 API key in Settings \u2192 Transcription, or choose On-device there")
                 .arg(title(config.provider)));
    }
    if (!audioInput)
        next(tr("connect a microphone, or choose an input in your sound settings"));
    if (!keys)
        next(tr("make the dictation key work: %1").arg(keysReason));
    return steps;
}

}  // namespace sayvane
