#include "ui/settings/PermissionsPage.h"

#include "core/PlatformTexts.h"
#include "system/PermissionFixer.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/WindowServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane {

using namespace FormWidgets;

struct PermissionsPage::PermissionRow {
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QLabel* detail = nullptr;
    QWidget* actions = nullptr;
    QHBoxLayout* actionsLayout = nullptr;

    void show(bool granted, const QString& detailText)
    {
        icon->setPixmap(FormStyle::symbol(granted ? FormStyle::Symbol::checkmarkCircleFill
                                                  : FormStyle::Symbol::exclamationCircleFill,
                                          granted ? FormStyle::green() : FormStyle::orange(), kSymbolSize));
        icon->setProperty("granted", granted);
        detail->setText(detailText);
        actions->setVisible(!granted);
    }
};

PermissionsPage::PermissionsPage(ConfigStore& store, WindowServices& services, QWidget* parent)
    : SettingsPage(tr("Permissions"), store, parent),
      m_services(services),
      m_micStatus(m_services.microphoneStatus()),
      m_axTrusted(m_services.accessibilityTrusted()),
      m_inputDeviceName(m_services.defaultInputDeviceName()),
      m_microphoneRow(std::make_unique<PermissionRow>()),
      m_accessibilityRow(std::make_unique<PermissionRow>())
{
    addRow(permissionRow(*m_microphoneRow, QStringLiteral("microphoneRow"), tr("Microphone")));
    m_enableMicrophone = button(tr("Enable\u2026"), QStringLiteral("enableMicrophone"), m_microphoneRow->actions, true);
    m_openMicrophoneSettings =
        button(tr("Open Settings"), QStringLiteral("openMicrophoneSettings"), m_microphoneRow->actions);
    m_fixMicrophone = button(tr("Fix Microphone"), QStringLiteral("fixMicrophone"), m_microphoneRow->actions, true);
    for (QPushButton* b : {m_enableMicrophone, m_openMicrophoneSettings, m_fixMicrophone}) {
        b->setFont(FormStyle::callout());
        m_microphoneRow->actionsLayout->addWidget(b);
    }
    connect(m_enableMicrophone, &QPushButton::clicked, this, [this] { m_services.requestMicrophone(); });
    connect(m_openMicrophoneSettings, &QPushButton::clicked, this,
            [this] { m_services.openSystemSettings(PermissionFixer::kMicrophonePane); });
    connect(m_fixMicrophone, &QPushButton::clicked, this,
            [this] { m_services.resetAndRelaunch(PermissionFixer::kMicrophone); });

    addRow(permissionRow(*m_accessibilityRow, QStringLiteral("accessibilityRow"), tr("Accessibility")));
    auto* enableAx = button(tr("Enable\u2026"), QStringLiteral("enableAccessibility"), m_accessibilityRow->actions, true);
    auto* openAx = button(tr("Open Settings"), QStringLiteral("openAccessibilitySettings"), m_accessibilityRow->actions);
    auto* fixAx = button(tr("Fix Accessibility"), QStringLiteral("fixAccessibility"), m_accessibilityRow->actions);
    for (QPushButton* b : {enableAx, openAx, fixAx}) {
        // Three buttons share the row with the detail text: a size smaller.
        b->setFont(FormStyle::callout());
        m_accessibilityRow->actionsLayout->addWidget(b);
    }
    connect(enableAx, &QPushButton::clicked, this, [this] {
        m_services.promptAccessibility();
        refreshPermissions();
    });
    connect(openAx, &QPushButton::clicked, this,
            [this] { m_services.openSystemSettings(PermissionFixer::kAccessibilityPane); });
    connect(fixAx, &QPushButton::clicked, this, [this] { m_services.resetAndRelaunch(PermissionFixer::kAccessibility); });

    m_inputDevice = secondaryLabel(QString(), nullptr);
    m_inputDevice->setObjectName(QStringLiteral("inputDevice"));
    addLabeledRow(tr("Input device"), m_inputDevice);

    footerLabel()->setObjectName(QStringLiteral("permissionsFooter"));
}

PermissionsPage::~PermissionsPage() = default;

QWidget* PermissionsPage::permissionRow(PermissionRow& row, const QString& objectName, const QString& name)
{
    QHBoxLayout* layout = nullptr;
    row.widget = hbox(nullptr, 8, &layout);
    row.widget->setObjectName(objectName);

    row.icon = new QLabel(row.widget);
    row.icon->setObjectName(QStringLiteral("icon"));
    row.icon->setFixedSize(kSymbolSize, kSymbolSize);
    layout->addWidget(row.icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new QLabel(name, row.widget));
    row.detail = FormStyle::footnote(QString(), row.widget);
    row.detail->setObjectName(QStringLiteral("detail"));
    column->addWidget(row.detail);
    layout->addLayout(column, 1);

    row.actions = hbox(row.widget, 4, &row.actionsLayout);
    row.actionsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row.actions, 0, Qt::AlignVCenter);
    return row.widget;
}

void PermissionsPage::refreshPermissions()
{
    m_micStatus = m_services.microphoneStatus();
    m_axTrusted = m_services.accessibilityTrusted();
    m_inputDeviceName = m_services.defaultInputDeviceName();
    redraw();
}

void PermissionsPage::refresh(const Config&) { redraw(); }

void PermissionsPage::redraw()
{
    using Status = Permissions::MicrophoneStatus;
    const bool micGranted = m_micStatus == Status::authorized;
    QString micDetail;
    switch (m_micStatus) {
    case Status::notDetermined: micDetail = tr("Not requested yet \u2014 click Enable"); break;
    case Status::restricted: micDetail = tr("Restricted by a management profile"); break;
    case Status::denied: micDetail = tr("Denied or stuck \u2014 use Reset & Relaunch"); break;
    case Status::authorized: micDetail = tr("Granted"); break;
    default: micDetail = tr("Unknown"); break;
    }
    m_microphoneRow->show(micGranted, micDetail);
    const bool notAsked = m_micStatus == Status::notDetermined;
    const bool refused = m_micStatus == Status::restricted || m_micStatus == Status::denied;
    m_enableMicrophone->setVisible(notAsked);
    m_openMicrophoneSettings->setVisible(refused);
    m_fixMicrophone->setVisible(refused);
    m_microphoneRow->actions->setVisible(!micGranted && (notAsked || refused));

    m_accessibilityRow->show(m_axTrusted,
                             m_axTrusted ? tr("Granted") : tr("Needed for the dictation key and text insertion"));

    const std::optional<QString>& device = m_inputDeviceName;
    m_inputDevice->setText(device && !device->isEmpty() ? *device : tr("None found"));

    // Under Wayland the footer says how keyboard access is granted, and what
    // that allows.
    const QString keyboardHelp = m_axTrusted ? QString() : m_services.keyboardAccessHelp();
    setFooter(micGranted && m_axTrusted ? QString()
              : keyboardHelp.isEmpty()  ? PlatformTexts::permissionsFooter()
                                        : keyboardHelp);
}

}  // namespace sayvane
