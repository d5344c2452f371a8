#include "ui/settings/GeneralPage.h"

#include "models/UpdateChecker.h"
#include "ui/settings/AutostartEntry.h"

#include <QCheckBox>
#include <QLabel>

namespace sayvane {

GeneralPage::GeneralPage(ConfigStore& store, QWidget* parent)
    : SettingsPage(tr("General"), store, parent), m_launchAtLogin(AutostartEntry::isEnabled())
{
    m_soundCues = settingSwitch(tr("Play sound cues when recording starts/stops"), QStringLiteral("playSoundCues"),
                                &Config::playSoundCues);
    addRow(m_soundCues);

    m_launchAtLoginSwitch = new QCheckBox(tr("Launch at login"));
    m_launchAtLoginSwitch->setObjectName(QStringLiteral("launchAtLogin"));
    connect(m_launchAtLoginSwitch, &QCheckBox::toggled, this, [this](bool on) { setLaunchAtLogin(on); });
    addRow(m_launchAtLoginSwitch);

    m_checkForUpdates = settingSwitch(tr("Check for updates automatically"), QStringLiteral("checkForUpdates"),
                                      &Config::checkForUpdates);
    // A build without an update host never checks: neither the switch nor
    // the footer about the daily fetch is shown, and the stored choice stays.
    addRow(m_checkForUpdates);
    if (UpdateChecker::manifestURL().isEmpty())
        m_checkForUpdates->hide();

    setFooter(updatesFooter());
    footerLabel()->setObjectName(QStringLiteral("updatesFooter"));
}

void GeneralPage::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    const bool ok = enabled ? AutostartEntry::enable() : AutostartEntry::disable();
    if (!ok) {
        // The switch returns to what the desktop will really do.
        m_launchAtLogin = AutostartEntry::isEnabled();
        const QSignalBlocker block(m_launchAtLoginSwitch);
        m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    }
}

void GeneralPage::refresh(const Config& config)
{
    {
        const QSignalBlocker block(m_soundCues);
        m_soundCues->setChecked(config.playSoundCues);
    }
    {
        const QSignalBlocker block(m_launchAtLoginSwitch);
        m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    }
    {
        const QSignalBlocker block(m_checkForUpdates);
        m_checkForUpdates->setChecked(config.checkForUpdates);
    }
}

QString GeneralPage::updatesFooter()
{
    const QString host = UpdateChecker::manifestURL().host();
    if (host.isEmpty())
        return QString();
    return tr("Update checks fetch a small version file from %1 once a day. No audio, text, or personal data is "
              "ever sent.")
        .arg(host);
}

}  // namespace sayvane
