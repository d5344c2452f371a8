// Renders the Settings and Welcome windows' contents to PNG files, so anyone
// can look at them without a desktop session:
//
//   sayvane-render-windows <output folder>   (scripts/render-screenshots.sh runs it)
//
// Runs in a throw-away home (config, models and autostart entry never touch
// the real ones), with permission states of its own choosing.
#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/AppIcons.h"
#include "ui/EngineInstaller.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"
#include "ui/settings/DictationPage.h"
#include "ui/settings/GeneralPage.h"
#include "ui/settings/WindowServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace sayvane;

// The keyboard access the pictures show (a Wayland session's, which can be
// missing).
class PictureServices final : public WindowServices {
public:
    bool trusted = true;
    bool keyboardAccess() override { return trusted; }
    QString keyboardAccessChecks() override
    {
        return QStringLiteral("a keyboard in /dev/input that this user may read");
    }
    QString keyboardAccessHelp() override
    {
        return QStringLiteral("Under Wayland, Sayvane hears its key by reading the keyboards in /dev/input, which "
                              "takes membership of the “input” group.");
    }
    std::optional<QString> defaultInputDeviceName() override { return QStringLiteral("Built-in Audio Analog Stereo"); }
    // The buttons are never pressed in a picture.
    void openModelsFolder() override {}
    void openUrl(const QUrl&) override {}
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

bool save(QWidget* widget, const QString& path)
{
    widget->adjustSize();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// The whole form, not only the part the scroll area shows.
bool saveForm(SettingsView& view, const QString& path)
{
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();
    QWidget* form = view.findChild<QWidget*>(QStringLiteral("settingsForm"));
    form->adjustSize();
    const bool ok = form->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

void setConfig(ConfigStore& store, const std::function<void(Config&)>& change)
{
    Config c = store.config();
    change(c);
    store.setConfig(c);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    // Nothing here may reach the network.
    qputenv("SAYVANE_MODEL_REPOSITORY_URL", "http://127.0.0.1:9/");

    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcons::application());
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);

    ConfigStore store;
    ManualClock clock;
    WhisperEngine engine(store, clock);
    WhisperEngineControl engineControl(engine);
    ModelDownloader downloader;
    EngineInstaller installer;
    PictureServices services;
    bool ok = true;

    // Settings, local engine: one model installed and in use, one custom
    // model, keyboard access missing.
    touch(WhisperModel::pathFor(QStringLiteral("ggml-small.bin")));
    touch(WhisperModel::pathFor(QStringLiteral("my-finetune.bin")));
    setConfig(store, [](Config& c) { c.modelPath = WhisperModel::pathFor(QStringLiteral("ggml-small.bin")); });
    services.trusted = false;
    {
        SettingsView view(store, engineControl, downloader, installer, services, clock);
        ok = saveForm(view, out + QStringLiteral("/settings-local.png")) && ok;
        // At the size the window opens at on a large screen.
        view.resize(view.sizeHint());
        const bool saved = view.grab().save(out + QStringLiteral("/settings-window.png"));
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out + QStringLiteral("/settings-window.png")));
        ok = saved && ok;
    }

    // Settings with a remote service, toggle mode, the Fn tip, everything granted.
    services.trusted = true;
    setConfig(store, [](Config& c) {
        c.provider = TranscriptionProvider::custom;
        c.activationMode = ActivationMode::toggle;
        c.hotkey = HotkeyChoice::fn;
        c.maxDictationSeconds = 150;
        c.apiKeys.insert(QStringLiteral("custom"), QStringLiteral("sk-example"));
    });
    {
        SettingsView view(store, engineControl, downloader, installer, services, clock);
        ok = saveForm(view, out + QStringLiteral("/settings-remote.png")) && ok;
    }

    // Welcome: nothing done yet, then everything done.
    setConfig(store, [](Config& c) { c = Config::defaults(); });
    services.trusted = false;
    {
        WelcomeView view(store, engineControl, downloader, installer, services, {}, clock);
        ok = save(&view, out + QStringLiteral("/welcome-start.png")) && ok;
    }
    touch(store.config().modelPath);
    services.trusted = true;
    {
        WelcomeView view(store, engineControl, downloader, installer, services, {}, clock);
        ok = save(&view, out + QStringLiteral("/welcome-done.png")) && ok;
    }
    return ok ? 0 : 1;
}
