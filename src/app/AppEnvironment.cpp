#include "app/AppEnvironment.h"

#include "audio/AudioRecorderControl.h"
#include "config/Log.h"
#include "transcription/RemoteTranscriber.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/AboutView.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"
#include "ui/settings/WindowServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSystemTrayIcon>

namespace sayvane {

namespace {

// What the user is told goes into the log as well, on one line: a
// notification may be gone by the time the log is read.
void logNotice(const Notice& notice)
{
    QString told = QStringLiteral("app: told the user “") + notice.message + QStringLiteral("”");
    if (!notice.informative.isEmpty())
        told += QStringLiteral(" — ") + notice.informative;
    Log::log(told.simplified());
}

// A notice through the platform's notifier: a desktop notification, or a
// window that never takes the focus.
void notifyUser(Notifier& notifier, const Notice& notice)
{
    Notifier::Message message{notice.message, notice.informative, {}};
    for (const Notice::Action& action : notice.actions)
        message.actions.append({action.label, action.run});
    notifier.notify(message);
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
    env.transcribeRemote = [](const AudioClip& clip, const Config& config, const TranscriptionRequest& request,
                              EngineControl::Completion completion) {
        RemoteTranscriber::transcribe(clip, config, request,
                                      [completion = std::move(completion)](const TranscriptionResult& result) {
                                          completion(WhisperEngineControl::toResult(result));
                                      });
    };
    env.playSound = [](CuePlayer::Cue cue) { cuePlayer().play(cue); };
    env.beep = [] { cuePlayer().beep(); };
    const std::shared_ptr<Notifier> notifier = env.platform.notifier;
    env.showAlert = [notifier](const Notice& notice) {
        logNotice(notice);
        if (notifier)
            notifyUser(*notifier, notice);
    };
    env.openUrl = [](const QUrl& url) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
            QDesktopServices::openUrl(url);
    };
    const bool offscreen = env.platform.session.qtOffscreen();
    env.trayAvailable = [offscreen] { return !offscreen && QSystemTrayIcon::isSystemTrayAvailable(); };
    const auto services = std::make_shared<DesktopWindowServices>(env.platform);
    Clock* clock = env.clock;
    env.makeSettingsView = [services, clock](ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                                             EngineInstaller& installer) -> QWidget* {
        return new SettingsView(store, engine, downloader, installer, *services, *clock);
    };
    env.makeWelcomeView = [services, clock](ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                                            EngineInstaller& installer, std::function<void()> onDone) -> QWidget* {
        return new WelcomeView(store, engine, downloader, installer, *services, std::move(onDone), *clock);
    };
    env.showSettingsSection = [](QWidget* settingsWindow, SettingsSection section) {
        if (auto* view = settingsWindow->findChild<SettingsView*>())
            view->showSection(section);
    };
    env.makeAboutView = [](ConfigStore& store) -> QWidget* {
        auto* about = new AboutView();
        about->followService(store);
        return about;
    };
    return env;
}

}  // namespace sayvane
