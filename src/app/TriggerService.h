#pragma once

#include "system/KeyEventSource.h"

#include <QDBusConnection>
#include <QDBusContext>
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

    explicit TriggerService(QDBusConnection bus, QObject* parent = nullptr);
    ~TriggerService() override;

    // Exports the object and takes the name (never queued, never replacing
    // an owner). nameTaken: another Sayvane runs in this session.
    Registration registerOnBus();

    // org.freedesktop.Application's ActivateAction: "settings", or a
    // dictation action; another name is refused to the caller.
    void activateAction(const QString& name);

    // The Dictation method of each activation: "Press", "Release", ...
    static const char* methodOf(KeyEventSource::Activation activation);

signals:
    // On the main thread for each call, once registered: a dictation
    // activation, or Activate (and the "settings" action).
    void activationRequested(sayvane::KeyEventSource::Activation activation);
    void settingsRequested();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

}  // namespace sayvane
