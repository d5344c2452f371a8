#pragma once

#include "app/CuePlayer.h"
#include "app/Notice.h"
#include "audio/RecorderControl.h"
#include "config/Config.h"
#include "core/Clock.h"
#include "platform/PlatformServices.h"
#include "transcription/EngineControl.h"
#include "ui/SettingsSection.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace sayvane {

class ConfigStore;
class EngineInstaller;
class ModelDownloader;
class WindowServices;

// Everything the shell reaches outside itself, in one place: the platform
// services, and the parts of the application that tests replace to observe
// or steer them (the recorder, the engine, alerts, sounds, ...). The program
// uses production(); tests build one from doubles.
struct AppEnvironment {
    Clock* clock = &Clock::system();

    // Keys, paste, clipboard, pill, keyboard access, sleep and audio.
    PlatformServices platform;

    // The local engine, made on its first use with the shell's store.
    std::function<std::unique_ptr<EngineControl>(ConfigStore&)> makeEngine;
    std::function<std::unique_ptr<RecorderControl>()> makeRecorder;

    // A request to the remote provider of `config`.
    std::function<void(const AudioClip&, const Config&, const TranscriptionRequest&, EngineControl::Completion)>
        transcribeRemote;

    // A cue; subject to playSoundCues by the caller.
    std::function<void(CuePlayer::Cue)> playSound;
    // The alert beep.
    std::function<void()> beep;
    // Tells the user something (a failure, a notice), with the actions
    // offered alongside it.
    std::function<void(const Notice&)> showAlert;
    std::function<void(const QUrl&)> openUrl;
    // Whether the desktop shows tray icons (none: it does).
    std::function<bool()> trayAvailable;

    // Window contents. Each is called at most once; the shell keeps the
    // window. Both windows are given the one engine installer of the shell.
    // `onDone` closes the Welcome window.
    std::function<QWidget*(ConfigStore&, EngineControl&, ModelDownloader&, EngineInstaller&)> makeSettingsView;
    std::function<QWidget*(ConfigStore&, EngineControl&, ModelDownloader&, EngineInstaller&,
                           std::function<void()> onDone)>
        makeWelcomeView;
    std::function<QWidget*(ConfigStore&)> makeAboutView;
    // Scrolls the Settings window's view (made by makeSettingsView) to a
    // section.
    std::function<void(QWidget* settingsWindow, SettingsSection section)> showSettingsSection;

    // The real parts of this platform, over `platform` (from PlatformLoader).
    static AppEnvironment production(PlatformServices platform);
};

}  // namespace sayvane
