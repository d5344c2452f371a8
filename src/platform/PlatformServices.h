#pragma once

#include "audio/AudioBackend.h"
#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/KeyEventSource.h"
#include "system/Notifier.h"
#include "system/PermissionProbe.h"
#include "system/PillPlacement.h"
#include "system/Session.h"
#include "system/SleepWatcher.h"
#include "system/TextTyper.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace sayvane {

// Every platform service the program uses, built once: by PlatformLoader
// for the session Sayvane runs in, or by a test from doubles. Components
// take the services they need from here and never ask which platform this
// is; a service that cannot work here is a null backend that says why.
struct PlatformServices {
    Session session;

    // A new key source, made at each start of the key listener (the
    // listener's watchdog makes a fresh one when the old one died).
    std::function<std::unique_ptr<KeyEventSource>()> makeKeySource;
    // Which backend makeKeySource makes.
    BackendInfo keys;

    std::shared_ptr<InputInjector> input;
    // Typing a text key by key instead of pasting it; null where it cannot.
    std::shared_ptr<TextTyper> typer;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<PillPlacement> pill;
    std::shared_ptr<PermissionProbe> permissions;
    std::shared_ptr<SleepWatcher> sleep;
    std::shared_ptr<AudioBackend> audio;
    // Errors and notices, never taking the keyboard focus.
    std::shared_ptr<Notifier> notifier;

    // One line per service for `sayvane --check`: "session: x11",
    // "keys: x11", "paste: none — <reason>", ...
    QStringList describe() const;
    // Writes the choice to the log: one line naming every backend, and one
    // line per unavailable service with its reason.
    void log() const;
};

}  // namespace sayvane
