#pragma once

#include "audio/AudioBackend.h"
#include "system/Permissions.h"
#include "ui/settings/SettingsPage.h"

#include <memory>
#include <optional>

class QComboBox;

namespace sayvane {

class WindowServices;


// Permissions: the microphone and keyboard-access ("Accessibility") rows
// with the buttons that fix them, the input device to record from (the
// system default or one of the sound server's inputs), and the footer shown
// while either permission is missing.
class PermissionsPage final : public SettingsPage {
    Q_OBJECT

public:
    PermissionsPage(ConfigStore& store, WindowServices& services, QWidget* parent = nullptr);
    ~PermissionsPage() override;

    void refresh(const Config& config) override;
    // Reads the microphone status, keyboard access and the input device's
    // name again, then redraws.
    void refreshPermissions();

private:
    struct PermissionRow;

    QWidget* permissionRow(PermissionRow& row, const QString& objectName, const QString& name);
    void redraw();
    void showInputSources(const Config& config);

    WindowServices& m_services;
    Permissions::MicrophoneStatus m_micStatus;
    bool m_axTrusted = false;
    // Asking the sound server takes a round trip, so the name is read with
    // the permission states (on show and every 2 s), not on every keystroke.
    std::optional<QString> m_inputDeviceName;
    QList<AudioSource> m_sources;

    std::unique_ptr<PermissionRow> m_microphoneRow;
    std::unique_ptr<PermissionRow> m_accessibilityRow;
    QPushButton* m_enableMicrophone = nullptr;
    QPushButton* m_openMicrophoneSettings = nullptr;
    QPushButton* m_fixMicrophone = nullptr;
    QComboBox* m_inputSource = nullptr;
};

}  // namespace sayvane
