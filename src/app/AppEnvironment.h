#pragma once

#include "app/EngineControl.h"
#include "app/RecorderControl.h"
#include "config/Config.h"
#include "core/Clock.h"
#include "system/HotkeyMonitor.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace sayvane {

class ConfigStore;
class ModelDownloader;

// Everything the shell reaches outside itself, in one place. The program
// uses production(); tests replace the parts they need to observe or steer
// (the recorder, the engine, alerts, sounds, the accessibility answer, ...).
struct AppEnvironment {
    enum class InsertOutcome { pasted, copiedToClipboard };

    Clock* clock = &Clock::system();

    // The local engine, made on its first use with the shell's store.
    std::function<std::unique_ptr<EngineControl>(ConfigStore&)> makeEngine;
    std::function<std::unique_ptr<RecorderControl>()> makeRecorder;
    // The key source the key listener opens at each start (empty: the
    // session's own backend).
    HotkeyMonitor::SourceFactory keySourceFactory;

    // A request to the remote provider of `config`.
    std::function<void(const std::vector<float>&, const Config&, EngineControl::Completion)>
        transcribeRemote;
    // Pastes `text` into the focused field (clipboard, then restore).
    std::function<InsertOutcome(const QString&)> insertText;

    // A named cue ("Pop", "Tink", "Bottle"); subject to playSoundCues by
    // the caller.
    std::function<void(const QString&)> playSound;
    // The alert beep.
    std::function<void()> beep;
    // A warning alert with one OK button: message text and informative text.
    // Returns once it has been dismissed.
    std::function<void(const QString&, const QString&)> showAlert;
    std::function<void(const QUrl&)> openUrl;

    // Whether global keys can be listened to and paste synthesised;
    // `prompt` asks the system to prompt the user where it can.
    std::function<bool(bool prompt)> accessibilityTrusted;
    // Completes a permission repair left pending by the previous run.
    std::function<void()> completePendingPermissionFix;

    // Window contents. Each is called at most once; the shell keeps the
    // window. `onDone` closes the Welcome window.
    std::function<QWidget*(ConfigStore&, EngineControl&, ModelDownloader&)> makeSettingsView;
    std::function<QWidget*(ConfigStore&, ModelDownloader&, std::function<void()> onDone)>
        makeWelcomeView;
    std::function<QWidget*()> makeAboutView;

    // Watch logind on the system bus for the end of a sleep.
    bool watchSystemSleep = true;

    // The real parts of this platform.
    static AppEnvironment production();
};

}  // namespace sayvane
