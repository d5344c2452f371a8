#pragma once

#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/KeyEventSource.h"
#include "system/Notifier.h"
#include "system/PermissionProbe.h"
#include "system/PillPlacement.h"
#include "system/SleepWatcher.h"

namespace sayvane::null {

// The backends of a service that cannot work here. Each carries the reason,
// in words the user can act on, and does nothing: the key source never
// opens, the injector finds no focus and sends nothing, the clipboard holds
// nothing, the pill is never shown, no wake is reported, keyboard access
// is missing and notices are not shown.

class NullKeyEventSource final : public NullBackend<KeyEventSource> {
public:
    using NullBackend::NullBackend;
    bool open() override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool isHealthy() override { return false; }
    bool reenable() override { return false; }
};

class NullInputInjector final : public NullBackend<InputInjector> {
public:
    using NullBackend::NullBackend;
    // The absent focus is known for certain: nothing can be pasted.
    Capabilities capabilities() const override { return {true, false, false}; }
    Focus focusedWindow() override { return {}; }
    bool anyModifierHeld() override { return false; }
    void sendChord(Chord) override {}
};

class NullClipboard final : public NullBackend<Clipboard> {
public:
    using NullBackend::NullBackend;
    void snapshot(Selection, SnapshotDone done) override
    {
        if (done)
            done({});
    }
    Mark setText(const QString&, Selection, ReadHandler) override { return {}; }
    bool stillOurs(const Mark&, Selection) override { return false; }
    void restore(const ClipboardSnapshot&, Selection) override {}
};

class NullPillPlacement final : public NullBackend<PillPlacement> {
public:
    using NullBackend::NullBackend;
    bool canShow() const override { return false; }
    bool compositing() const override { return false; }
    bool bypassWindowManager() const override { return false; }
    bool raisesWindows() const override { return false; }
};

class NullPermissionProbe final : public NullBackend<PermissionProbe> {
public:
    using NullBackend::NullBackend;
    bool keyboardAccess() override { return false; }
    QString whatItChecks() const override { return backendInfo().unavailableReason; }
    QString howToGrant() const override { return backendInfo().unavailableReason; }
};

class NullSleepWatcher final : public NullBackend<SleepWatcher> {
public:
    using NullBackend::NullBackend;
    void start(std::function<void()>) override {}
};

class NullNotifier final : public NullBackend<Notifier> {
public:
    using NullBackend::NullBackend;
    void notify(const Message&) override {}
};

}  // namespace sayvane::null
