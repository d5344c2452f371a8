#pragma once

#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/KeyEventSource.h"
#include "system/PermissionProbe.h"
#include "system/PillPlacement.h"
#include "system/SleepWatcher.h"

namespace sayvane::null {

// The backends of a service that cannot work here. Each carries the reason,
// in words the user can act on, and does nothing: the key source never
// opens, the injector finds no focus and sends nothing, the clipboard holds
// nothing, the pill is never shown, no wake is reported and keyboard access
// is missing.

class NullKeyEventSource final : public KeyEventSource {
public:
    explicit NullKeyEventSource(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    bool open() override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool isHealthy() override { return false; }
    bool reenable() override { return false; }

private:
    QString m_reason;
};

class NullInputInjector final : public InputInjector {
public:
    explicit NullInputInjector(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    // The absent focus is known for certain: nothing can be pasted.
    Capabilities capabilities() const override { return {true, false, false}; }
    Focus focusedWindow() override { return {}; }
    bool anyModifierHeld() override { return false; }
    void sendChord(Chord) override {}

private:
    QString m_reason;
};

class NullClipboard final : public Clipboard {
public:
    explicit NullClipboard(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    void snapshot(Selection, SnapshotDone done) override
    {
        if (done)
            done({});
    }
    Mark setText(const QString&, Selection, ReadHandler) override { return {}; }
    bool stillOurs(const Mark&, Selection) override { return false; }
    void restore(const ClipboardSnapshot&, Selection) override {}

private:
    QString m_reason;
};

class NullPillPlacement final : public PillPlacement {
public:
    explicit NullPillPlacement(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    bool canShow() const override { return false; }
    bool compositing() const override { return false; }
    bool bypassWindowManager() const override { return false; }
    bool raisesWindows() const override { return false; }

private:
    QString m_reason;
};

class NullPermissionProbe final : public PermissionProbe {
public:
    explicit NullPermissionProbe(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    bool keyboardAccess(bool) override { return false; }

private:
    QString m_reason;
};

class NullSleepWatcher final : public SleepWatcher {
public:
    explicit NullSleepWatcher(QString reason) : m_reason(std::move(reason)) {}
    BackendInfo backendInfo() const override { return {QStringLiteral("none"), m_reason}; }
    void start(std::function<void()>) override {}

private:
    QString m_reason;
};

}  // namespace sayvane::null
