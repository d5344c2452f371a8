#include "app/AppEnvironment.h"

#include "audio/AudioRecorderControl.h"
#include "system/PermissionFixer.h"
#include "transcription/RemoteTranscriber.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/AboutView.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"
#include "ui/settings/WindowServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace sayvane {

namespace {

// With SAYVANE_TEST_EVENTS naming a file, every alert is appended to it as a
// JSON line instead of being shown, and every beep is noted there as well, so
// that a test driving the real program can read them without a modal loop.
bool recordTestEvent(const QJsonObject& event)
{
    const QString path = qEnvironmentVariable("SAYVANE_TEST_EVENTS");
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
    return true;
}

// A warning with one OK button, raised above every other window first so a
// user who is typing elsewhere sees it.
void showWarningAlert(const Notice& notice)
{
    QJsonArray actions;
    for (const Notice::Action& action : notice.actions)
        actions.append(action.label);
    if (recordTestEvent({{"event", "alert"},
                         {"message", notice.message},
                         {"informative", notice.informative},
                         {"actions", actions}}))
        return;
    const QString& message = notice.message;
    const QString& informative = notice.informative;
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Sayvane"));
    box.setText(message);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

CuePlayer& cuePlayer()
{
    static CuePlayer player;
    return player;
}

}  // namespace

AppEnvironment AppEnvironment::production(PlatformServices platform)
{
    AppEnvironment env;
    env.platform = std::move(platform);
    env.makeEngine = [](ConfigStore& store) -> std::unique_ptr<EngineControl> {
        return std::make_unique<WhisperEngineControl>(store);
    };
    const std::shared_ptr<AudioBackend> audio = env.platform.audio;
    env.makeRecorder = [audio] { return std::make_unique<AudioRecorderControl>(audio); };
    env.transcribeRemote = [](const std::vector<float>& samples, const Config& config,
                              EngineControl::Completion completion) {
        RemoteTranscriber::transcribe(samples, config,
                                      [completion = std::move(completion)](const TranscriptionResult& result) {
                                          completion(WhisperEngineControl::toResult(result));
                                      });
    };
    env.playSound = [](CuePlayer::Cue cue) { cuePlayer().play(cue); };
    env.beep = [] {
        recordTestEvent({{"event", "beep"}});
        cuePlayer().beep();
    };
    env.showAlert = showWarningAlert;
    env.openUrl = [](const QUrl& url) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("file"))
            QDesktopServices::openUrl(url);
    };
    const bool offscreen = env.platform.session.qtOffscreen();
    env.trayAvailable = [offscreen] { return !offscreen && QSystemTrayIcon::isSystemTrayAvailable(); };
    env.permissionFixer =
        std::make_shared<PermissionFixer>(PermissionFixer::desktopEffects(env.platform.permissions));
    const auto services = std::make_shared<DesktopWindowServices>(env.platform, env.permissionFixer);
    Clock* clock = env.clock;
    env.makeSettingsView = [services, clock](ConfigStore& store, EngineControl& engine,
                                             ModelDownloader& downloader) -> QWidget* {
        return new SettingsView(store, engine, downloader, *services, *clock);
    };
    env.makeWelcomeView = [services, clock](ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                                            std::function<void()> onDone) -> QWidget* {
        return new WelcomeView(store, engine, downloader, *services, std::move(onDone), *clock);
    };
    env.makeAboutView = [](ConfigStore& store) -> QWidget* {
        auto* about = new AboutView();
        about->followService(store);
        return about;
    };
    return env;
}

}  // namespace sayvane
