#pragma once

#include "audio/CaptureSession.h"
#include "core/BackendInfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sayvane {

// An input device of the sound server that can be recorded from: its name
// on the server (what a capture asks for) and its display name.
struct AudioSource {
    QString id;
    QString name;

    bool operator==(const AudioSource& other) const = default;
};

// A running observation of the default input device; it ends when the
// object is destroyed (no callback runs after the destructor returns).
class DeviceWatch {
public:
    virtual ~DeviceWatch();
};

// The platform's audio system as the recorder sees it: fresh captures of the
// default input device, the default device's identity and name, and
// notifications when the default changes. Backends: pulse/ (libpulse),
// null/ (no input device), and the tests' recording double.
class AudioBackend : public PlatformBackend {
public:
    ~AudioBackend() override;

    virtual std::unique_ptr<CaptureSession> createSession() = 0;

    // Identity of the current default input device (nothing when there is
    // none or the sound server cannot be reached). Main thread.
    virtual std::optional<QString> defaultSourceId() = 0;
    // Display name of the current default input device, or nothing.
    virtual std::optional<QString> defaultInputDeviceName() = 0;

    // Calls `onChanged` (on a thread of the backend's choosing, never
    // blocking on the main thread) each time the default input device has
    // really changed, including to or from "none".
    virtual std::unique_ptr<DeviceWatch> watchDefaultInput(std::function<void()> onChanged) = 0;

    // The input devices there are now, monitors of outputs left out (empty
    // when the sound server cannot be reached or the backend cannot list
    // them). Main thread.
    virtual QList<AudioSource> sources() { return {}; }
    // A fresh capture of the source with id `source`; of the default input
    // device when `source` is empty or no longer there (the session's
    // sourceId() tells which one it took).
    virtual std::unique_ptr<CaptureSession> createSessionOn(const QString& source)
    {
        (void)source;
        return createSession();
    }
};

}  // namespace sayvane
