#pragma once

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "support/ScopedEnv.h"
#include "support/http/StallingServer.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/EngineInstaller.h"
#include "ui/settings/WindowServices.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace sayvane::test {

// The desktop as a test wants it: keyboard access as it sets it, and a
// record of what the buttons asked for.
class FakeServices final : public WindowServices {
public:
    bool trusted = true;
    // Whether keyboard access can come and go (Wayland), or not (X11).
    bool accessCanChange = true;
    QString accessChecks = QStringLiteral("the test's keyboard");
    std::optional<QString> device = QStringLiteral("Built-in Microphone");
    // The keys that are AltGr in the layout the test plays.
    QList<HotkeyChoice> altGrKeys;
    QList<AudioSource> sources;
    QList<HotkeyChoice> unseenKeys;
    // What the file chooser "picks" (empty: it is cancelled).
    QString chosenProgram;
    // What to do while keyboard access is missing.
    QString keyboardHelp = QStringLiteral("Join the input group.");
    QStringList calls;
    // Bindings another program holds; whether the keys are grabbed here.
    QStringList takenKeys;
    bool grabbing = true;

    bool keyboardAccess() override { return trusted; }
    void pauseDictationKeys(bool paused) override { calls << (paused ? "pause keys" : "resume keys"); }
    bool bindingTaken(const KeyBinding& binding) override { return takenKeys.contains(binding.keysText()); }
    bool grabsKeys() override { return grabbing; }
    // Whether the desktop's own shortcut settings can be opened.
    bool keysInDesktop = false;
    bool canChangeKeysInDesktop() override { return keysInDesktop; }
    void changeKeysInDesktop() override { calls << QStringLiteral("changeKeysInDesktop"); }
    QString keyboardAccessChecks() override { return accessChecks; }
    bool keyboardAccessCanChange() override { return accessCanChange; }
    std::optional<QString> defaultInputDeviceName() override { return device; }
    bool keyIsAltGr(HotkeyChoice choice) override { return altGrKeys.contains(choice); }
    QString keyboardAccessHelp() override { return keyboardHelp; }
    void openModelsFolder() override { calls << QStringLiteral("openModelsFolder"); }
    void openUrl(const QUrl& url) override { calls << QStringLiteral("url:") + url.toString(); }
    QList<AudioSource> inputSources() override { return sources; }
    bool canSeeKey(HotkeyChoice key) override { return !unseenKeys.contains(key); }
    QString chooseProgram(QWidget*, const QString& title, const QString&) override
    {
        calls << QStringLiteral("choose:") + title;
        return chosenProgram;
    }
};

// What a window's content is made over: a real store, engine (never
// started unless a test does) and downloader, a manual clock, and the
// desktop as the test sets it. The engine's server, if one runs, goes with
// it; a view made over these must go first (a member of the derived test).
struct WindowParts {
    ~WindowParts() { engine.shutdown(std::chrono::seconds(1)); }

    ConfigStore store;
    ManualClock clock;
    WhisperEngine engine{store, clock};
    WhisperEngineControl engineControl{engine};
    ModelDownloader downloader;
    EngineInstaller installer;
    FakeServices services;
};

// Creates an (empty) file, and the folders above it.
inline void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

// Picks entry `index` of a picker as a user would.
inline void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Whether `child` of `view` would be on screen with the view.
inline bool shown(const QWidget* child, const QWidget* view) { return child && child->isVisibleTo(view); }

}  // namespace sayvane::test
