#include "ui/settings/PermissionsPage.h"

#include "core/PlatformTexts.h"
#include "system/PermissionFixer.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/WindowServices.h"

#include <QComboBox>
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
      m_sources(m_services.inputSources()),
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

    m_inputSource = new QComboBox;
    m_inputSource->setObjectName(QStringLiteral("inputSourcePicker"));
    m_inputSource->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_inputSource, &QComboBox::activated, this, [this](int index) {
        const QString source = m_inputSource->itemData(index).toString();
        write([source](Config& c) { c.inputSource = source; });
    });
    addLabeledRow(tr("Input device"), m_inputSource);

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
    m_sources = m_services.inputSources();
    redraw();
}

void PermissionsPage::refresh(const Config&) { redraw(); }

void PermissionsPage::showInputSources(const Config& config)
{
    const std::optional<QString>& device = m_inputDeviceName;
    // (text, source id) of every choice: the default, the inputs there are,
    // and a chosen one that is not there now.
    QList<std::pair<QString, QString>> choices;
    choices.append({tr("System default (%1)").arg(device && !device->isEmpty() ? *device : tr("None found")),
                    QString()});
    bool chosenThere = config.inputSource.isEmpty();
    for (const AudioSource& source : std::as_const(m_sources)) {
        choices.append({source.name, source.id});
        chosenThere = chosenThere || source.id == config.inputSource;
    }
    if (!chosenThere)
        choices.append({tr("%1 (not connected)").arg(config.inputSource), config.inputSource});

    bool same = m_inputSource->count() == choices.size();
    for (int i = 0; same && i < choices.size(); ++i)
        same = m_inputSource->itemText(i) == choices[i].first && m_inputSource->itemData(i) == choices[i].second;
    const QSignalBlocker block(m_inputSource);
    // Rebuilt only when the list changed, so an open list stays put.
    if (!same) {
        m_inputSource->clear();
        for (const auto& [text, id] : choices)
            m_inputSource->addItem(text, id);
    }
    m_inputSource->setCurrentIndex(m_inputSource->findData(config.inputSource));
}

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

    showInputSources(m_store.config());

    // Under Wayland the footer says how keyboard access is granted, and what
    // that allows.
    const QString keyboardHelp = m_axTrusted ? QString() : m_services.keyboardAccessHelp();
    setFooter(micGranted && m_axTrusted ? QString()
              : keyboardHelp.isEmpty()  ? PlatformTexts::permissionsFooter()
                                        : keyboardHelp);
}

}  // namespace sayvane
