#pragma once

#include "ui/settings/SettingsPage.h"

class QCheckBox;

namespace sayvane {

// General: sound cues, launch at login (the desktop's autostart entry, not
// a setting) and the automatic update check (in a build with an update host).
class GeneralPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit GeneralPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // The state of the "Launch at login" switch.
    bool launchAtLogin() const { return m_launchAtLogin; }

    // What the update check fetches and from where; empty for a build
    // without an update host, which shows no footer.
    static QString updatesFooter();

private:
    void setLaunchAtLogin(bool enabled);

    bool m_launchAtLogin = false;
    QCheckBox* m_soundCues = nullptr;
    QCheckBox* m_launchAtLoginSwitch = nullptr;
    QCheckBox* m_checkForUpdates = nullptr;
};

}  // namespace sayvane
