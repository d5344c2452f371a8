#include "ui/settings/PermissionsPage.h"

#include "ui/settings/FormStyle.h"
#include "ui/settings/WindowServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sayvane {

using namespace FormWidgets;

struct PermissionsPage::PermissionRow {
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QLabel* detail = nullptr;

    void show(bool granted, const QString& detailText)
    {
        icon->setPixmap(FormStyle::symbol(granted ? FormStyle::Symbol::checkmarkCircleFill
                                                  : FormStyle::Symbol::exclamationCircleFill,
                                          granted ? FormStyle::green() : FormStyle::orange(), kSymbolSize));
        icon->setProperty("granted", granted);
        detail->setText(detailText);
    }
};

PermissionsPage::PermissionsPage(ConfigStore& store, WindowServices& services, QWidget* parent)
    : SettingsPage(tr("Permissions"), store, parent), m_services(services),
      m_keyboardAccess(m_services.keyboardAccess()), m_inputDeviceName(m_services.defaultInputDeviceName()),
      m_sources(m_services.inputSources()), m_keyboardRow(std::make_unique<PermissionRow>())
{
    addRow(permissionRow(*m_keyboardRow, QStringLiteral("keyboardAccessRow"), tr("Keyboard access")));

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
    return row.widget;
}

void PermissionsPage::refreshPermissions()
{
    m_keyboardAccess = m_services.keyboardAccess();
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
    choices.append(
        {tr("System default (%1)").arg(device && !device->isEmpty() ? *device : tr("None found")), QString()});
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
    const QString checks = m_services.keyboardAccessChecks();
    QString detail;
    if (m_keyboardAccess)
        detail = checks.isEmpty() ? tr("Available") : tr("Available: %1").arg(checks);
    else
        detail = checks.isEmpty() ? tr("Missing: the dictation key cannot be heard") : tr("Missing: %1").arg(checks);
    m_keyboardRow->show(m_keyboardAccess, detail);

    showInputSources(m_store.config());

    // While the key cannot be heard, the footer says what to do about it.
    setFooter(m_keyboardAccess ? QString() : m_services.keyboardAccessHelp());
}

}  // namespace sayvane
