#pragma once

#include "audio/AudioBackend.h"
#include "ui/settings/SettingsPage.h"

#include <memory>
#include <optional>

class QComboBox;

namespace sayvane {

class WindowServices;

// Permissions: the keyboard-access row (what the session's probe checks,
// and whether it is there), the input device to record from (the system
// default or one of the sound server's inputs), and the footer that says
// what to do while keyboard access is missing. Linux asks no permission
// for the microphone, so it has no row.
class PermissionsPage final : public SettingsPage {
    Q_OBJECT

public:
    PermissionsPage(ConfigStore& store, WindowServices& services, QWidget* parent = nullptr);
    ~PermissionsPage() override;

    void refresh(const Config& config) override;
    // Reads keyboard access and the input device's name again, then
    // redraws.
    void refreshPermissions();

private:
    struct PermissionRow;

    QWidget* permissionRow(PermissionRow& row, const QString& objectName, const QString& name);
    void redraw();
    void showInputSources(const Config& config);

    WindowServices& m_services;
    bool m_keyboardAccess = false;
    // Asking the sound server takes a round trip, so the name is read with
    // keyboard access (on show and every 2 s), not on every keystroke.
    std::optional<QString> m_inputDeviceName;
    QList<AudioSource> m_sources;

    std::unique_ptr<PermissionRow> m_keyboardRow;
    QComboBox* m_inputSource = nullptr;
};

}  // namespace sayvane
