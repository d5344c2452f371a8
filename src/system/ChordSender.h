#pragma once

#include "core/BackendInfo.h"
#include "system/InputInjector.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace sayvane {

// One way of sending the paste chord to the focused window where the window
// system itself offers none to ordinary clients (Wayland): a virtual
// keyboard of the compositor, the desktop's remote-control portal, or a
// virtual input device of the kernel. An injector tries its senders in order
// and falls back to the next when one fails.
class ChordSender : public PlatformBackend {
public:
    using Done = std::function<void(bool sent)>;

    ~ChordSender() override;

    // Whether a chord sent now can go out (a portal session that is not
    // allowed yet cannot).
    virtual bool ready() const = 0;
    // Sends key-down and key-up of the chord, in order. `done` runs once,
    // on the main thread, possibly before this call returns.
    virtual void send(InputInjector::Chord chord, Done done) = 0;
    // Why it is not ready, and what would make it so.
    virtual QString notReadyReason() const { return backendInfo().unavailableReason; }

    // The X key symbol names of a chord, in the order they go down.
    static QStringList keysOf(InputInjector::Chord chord);
};

}  // namespace sayvane
