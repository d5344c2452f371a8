#pragma once

#include "platform/PlatformServices.h"
#include "support/doubles/RecordingAudioBackend.h"
#include "support/doubles/RecordingClipboard.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/doubles/RecordingKeyEventSource.h"
#include "support/doubles/RecordingNotifier.h"
#include "system/PermissionProbe.h"
#include "system/SleepWatcher.h"

#include <QList>

namespace sayvane {

// Keyboard access as the test says, with the number of questions noted.
class RecordingPermissionProbe final : public PermissionProbe {
public:
    bool trusted = true;
    // Whether the test plays a session where access can come and go.
    bool changes = true;
    int checks = 0;

    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    bool keyboardAccess() override
    {
        ++checks;
        return trusted;
    }
    QString whatItChecks() const override { return QStringLiteral("the test's keyboard"); }
    QString howToGrant() const override { return QStringLiteral("Let the test grant it."); }
    bool canChange() const override { return changes; }
};

// A sleep watcher the test wakes.
class RecordingSleepWatcher final : public SleepWatcher {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("recording"), {}}; }
    void start(std::function<void()> onWake) override { m_onWake = std::move(onWake); }
    void wake()
    {
        if (m_onWake)
            m_onWake();
    }

private:
    std::function<void()> m_onWake;
};

// The platform services of a test: every service a recording double the
// test can steer and read. `keys` is the key source the listener opened
// last.
struct RecordingPlatform {
    RecordingKeyEventSource* keys = nullptr;
    // Given to each key source made: the keys other programs hold.
    QStringList takenKeys;
    std::shared_ptr<RecordingInputInjector> input = std::make_shared<RecordingInputInjector>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<RecordingPermissionProbe> permissions = std::make_shared<RecordingPermissionProbe>();
    std::shared_ptr<RecordingSleepWatcher> sleep = std::make_shared<RecordingSleepWatcher>();
    std::shared_ptr<RecordingAudioBackend> audio = std::make_shared<RecordingAudioBackend>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    // The key source's backend name ("trigger": keys from outside only).
    QString keysName = QStringLiteral("recording");

    // Services over these doubles; the pill uses the standard placement.
    PlatformServices services()
    {
        PlatformServices platform;
        platform.makeKeySource = [this]() -> std::unique_ptr<KeyEventSource> {
            auto made = std::make_unique<RecordingKeyEventSource>();
            made->taken = takenKeys;
            keys = made.get();
            return made;
        };
        platform.keys = {keysName, {}};
        platform.input = input;
        platform.clipboard = clipboard;
        platform.pill = std::shared_ptr<PillPlacement>(&PillPlacement::standard(), [](PillPlacement*) {});
        platform.permissions = permissions;
        platform.sleep = sleep;
        platform.audio = audio;
        platform.notifier = notifier;
        return platform;
    }
};

}  // namespace sayvane
