#include "system/Clipboard.h"
#include "system/InputInjector.h"
#include "system/KeyEventSource.h"
#include "system/Notifier.h"
#include "system/PermissionProbe.h"
#include "system/PillPlacement.h"
#include "system/Session.h"
#include "system/SleepWatcher.h"

namespace sayvane {

Clipboard::~Clipboard() = default;
InputInjector::~InputInjector() = default;
KeyEventSource::~KeyEventSource() = default;
Notifier::~Notifier() = default;
PermissionProbe::~PermissionProbe() = default;
PillPlacement::~PillPlacement() = default;
SleepWatcher::~SleepWatcher() = default;

namespace {

class StandardPillPlacement final : public PillPlacement {
public:
    BackendInfo backendInfo() const override { return {QStringLiteral("standard"), {}}; }
    bool canShow() const override { return true; }
    bool compositing() const override { return true; }
    bool bypassWindowManager() const override { return false; }
    bool raisesWindows() const override { return !Session::detect().qtOffscreen(); }
};

}  // namespace

PillPlacement& PillPlacement::standard()
{
    static StandardPillPlacement placement;
    return placement;
}

}  // namespace sayvane
