#pragma once

#include "app/SenderRateLimit.h"
#include "core/Clock.h"
#include "system/KeyEventSource.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>

#include <functional>

namespace sayvane {

// Sayvane's service on the session bus, owned for the life of the program:
//
//   name       app.sayvane.Sayvane
//   object     /app/sayvane/Sayvane
//   interface  app.sayvane.Dictation: Press(), Release(), Toggle(), Cancel()
//   interface  org.freedesktop.Application: Activate(a{sv}), Open(as, a{sv}),
//              ActivateAction(s, av, a{sv}) with the actions "press",
//              "release", "toggle", "cancel" and "settings"
//
// The dictation methods let a desktop's key bindings drive dictation where
// no client may listen to the keyboard (`sayvane --press` calls them);
// Activate opens the Settings window. Owning the name is also what keeps
// Sayvane to one instance per session: a second one finds it taken, and
// asks this one to show its Settings instead (TriggerClient).
class TriggerService final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char* kServiceName = "app.sayvane.Sayvane";
    static constexpr const char* kObjectPath = "/app/sayvane/Sayvane";
    static constexpr const char* kDictationInterface = "app.sayvane.Dictation";
    static constexpr const char* kApplicationInterface = "org.freedesktop.Application";

    enum class Registration { registered, nameTaken, noBus };

    // Each sender's calls are limited (SenderRateLimit) on `clock`.
    explicit TriggerService(QDBusConnection bus, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~TriggerService() override;

    // Exports the object and takes the name (never queued, never replacing
    // an owner). nameTaken: another Sayvane runs in this session.
    Registration registerOnBus();

    // Who owns the name when registerOnBus() found it taken, for the user:
    // "process 1234, “name”", or "an unknown process".
    QString ownerDescription() const;

    // org.freedesktop.Application's ActivateAction: "settings", or a
    // dictation action. Returns false for another name (refused to the
    // caller).
    bool activateAction(const QString& name);

    // For the call being delivered (the bus sets the context on this
    // object, not on its adaptors): whether its sender is within its
    // allowance (SenderRateLimit); a refused call gets an error at once.
    // Outside a call, true.
    bool admitCall();
    // Answers the call being delivered with an error.
    void refuseCall(QDBusError::ErrorType type, const QString& text);

    // The Dictation method of each activation: "Press", "Release", ...
    static const char* methodOf(KeyEventSource::Activation activation);

signals:
    // On the main thread for each call, once registered: a dictation
    // activation, or Activate (and the "settings" action).
    void activationRequested(sayvane::KeyEventSource::Activation activation);
    void settingsRequested();

private:
    QDBusConnection m_bus;
    SenderRateLimit m_limit;
    bool m_registered = false;
};

}  // namespace sayvane
