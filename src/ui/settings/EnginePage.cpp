#include "ui/settings/EnginePage.h"

#include "core/Paths.h"
#include "transcription/EngineControl.h"
#include "transcription/EngineTuning.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/EngineInstallPanel.h"
#include "ui/EngineInstaller.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane {

using namespace FormWidgets;

namespace {

struct IdleOption {
    const char* title;
    qint64 minutes;
};
constexpr IdleOption kIdleOptions[] = {
    {QT_TRANSLATE_NOOP("sayvane::EnginePage", "Never"), 0},
    {QT_TRANSLATE_NOOP("sayvane::EnginePage", "5 minutes"), 5},
    {QT_TRANSLATE_NOOP("sayvane::EnginePage", "15 minutes"), 15},
    {QT_TRANSLATE_NOOP("sayvane::EnginePage", "30 minutes"), 30},
    {QT_TRANSLATE_NOOP("sayvane::EnginePage", "1 hour"), 60},
};

}  // namespace

EnginePage::EnginePage(ConfigStore& store, EngineControl& engine, EngineInstaller& installer, WindowServices& services,
                       QWidget* parent)
    : SettingsPage(tr("Engine"), store, parent), m_engine(engine), m_installer(installer), m_services(services)
{
    setObjectName(QStringLiteral("engineSection"));

    QHBoxLayout* statusLayout = nullptr;
    auto* status = hbox(nullptr, 6, &statusLayout);
    statusLayout->addWidget(new QLabel(tr("Status"), status), 0, Qt::AlignVCenter);
    statusLayout->addStretch(1);
    m_engineDot = new QLabel(status);
    m_engineDot->setObjectName(QStringLiteral("engineDot"));
    m_engineDot->setFixedSize(8, 8);
    statusLayout->addWidget(m_engineDot, 0, Qt::AlignVCenter);
    // The state text wraps onto as many lines as a failure's message needs.
    m_engineStatus = secondaryLabel(QString(), status);
    m_engineStatus->setObjectName(QStringLiteral("engineStatus"));
    m_engineStatus->setWordWrap(true);
    m_engineStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_engineStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLayout->addWidget(m_engineStatus, 0, Qt::AlignVCenter);
    addRow(status);

    QHBoxLayout* deviceLayout = nullptr;
    m_deviceRow = hbox(nullptr, 6, &deviceLayout);
    deviceLayout->addWidget(new QLabel(tr("Device"), m_deviceRow), 0, Qt::AlignVCenter);
    deviceLayout->addStretch(1);
    m_device = secondaryLabel(QString(), m_deviceRow);
    m_device->setObjectName(QStringLiteral("engineDevice"));
    deviceLayout->addWidget(m_device, 0, Qt::AlignVCenter);
    addRow(m_deviceRow);
    m_deviceRow->hide();

    m_devicePicker = new QComboBox;
    m_devicePicker->setObjectName(QStringLiteral("engineDevicePicker"));
    connect(m_devicePicker, &QComboBox::activated, this, [this](int index) {
        const qint64 device = m_devicePicker->itemData(index).toLongLong();
        write([device](Config& c) { c.engineDevice = device; });
    });
    m_devicePickerRow = addLabeledRow(tr("Graphics device"), m_devicePicker);
    m_devicePickerRow->hide();

    m_idleUnload = new QComboBox;
    m_idleUnload->setObjectName(QStringLiteral("idleUnloadPicker"));
    for (const IdleOption& option : kIdleOptions)
        m_idleUnload->addItem(tr(option.title), option.minutes);
    connect(m_idleUnload, &QComboBox::activated, this, [this](int index) {
        const qint64 minutes = m_idleUnload->itemData(index).toLongLong();
        write([minutes](Config& c) { c.idleUnloadMinutes = minutes; });
    });
    addLabeledRow(tr("Free memory when idle for"), m_idleUnload);

    // Automatic, or a count of one's own.
    m_engineThreads = new QComboBox;
    m_engineThreads->setObjectName(QStringLiteral("engineThreadsPicker"));
    m_engineThreads->addItem(tr("Automatic (%n)", nullptr, EngineTuning::threads(0, EngineTuning::physicalCores())),
                             qint64{0});
    for (qint64 count : {1, 2, 4, 6, 8, 12, 16})
        m_engineThreads->addItem(QString::number(count), count);
    connect(m_engineThreads, &QComboBox::activated, this, [this](int index) {
        const qint64 count = m_engineThreads->itemData(index).toLongLong();
        write([count](Config& c) { c.engineThreads = count; });
    });
    addLabeledRow(tr("Engine threads"), m_engineThreads);

    m_fasterShort = settingSwitch(tr("Faster short dictations (may be less accurate)"),
                                  QStringLiteral("fasterShortDictations"), &Config::fasterShortDictations);
    m_fasterShort->setToolTip(tr("Short recordings are computed with a window sized to them instead of a "
                                 "whole 30 seconds. Some models make more mistakes this way."));
    addRow(m_fasterShort);

    m_whileSpeaking = settingSwitch(tr("Transcribe while I speak"), QStringLiteral("transcribeWhileSpeaking"),
                                    &Config::transcribeWhileSpeaking);
    m_whileSpeaking->setToolTip(tr("A long dictation goes to the engine in pieces, cut where you pause, while you "
                                   "still speak, so that its text is ready soon after you let go."));
    addRow(m_whileSpeaking);

    m_serverPort = new QLineEdit;
    m_serverPort->setObjectName(QStringLiteral("serverPort"));
    m_serverPort->setMinimumWidth(m_serverPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    m_serverPort->setMaximumWidth(m_serverPort->minimumWidth() * 2);
    m_serverPort->setAlignment(Qt::AlignRight);
    connect(m_serverPort, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const qint64 port = text.toLongLong(&ok);
        if (ok)
            write([port](Config& c) { c.serverPort = port; });
    });
    // Text that does not parse leaves the value alone; show it again once the
    // field is left.
    connect(m_serverPort, &QLineEdit::editingFinished, this,
            [this] { setTextIfDifferent(m_serverPort, QString::number(m_store.config().serverPort)); });
    addLabeledRow(tr("Server port"), m_serverPort);

    m_serverPath = new QLineEdit;
    m_serverPath->setObjectName(QStringLiteral("whisperServerPath"));
    m_serverPath->setFont(FormStyle::callout());
    m_serverPath->setPlaceholderText(serverPathPlaceholder());
    m_serverPath->setToolTip(
        tr("Searched in this order: %1")
            .arg(WhisperServerLocator::serverPathCandidates(QString()).join(QStringLiteral(", "))));
    m_serverPath->setMinimumWidth(240);
    m_serverPath->setAccessibleName(tr("whisper-server path"));
    connect(m_serverPath, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.whisperServerPath = text; }); });
    QHBoxLayout* pathLayout = nullptr;
    auto* pathBox = hbox(nullptr, 4, &pathLayout);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    m_serverPath->setParent(pathBox);
    pathLayout->addWidget(m_serverPath, 1);
    auto* choose = button(tr("Choose…"), QStringLiteral("chooseServer"), pathBox);
    choose->setAccessibleName(tr("Choose whisper-server…"));
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString current = m_store.config().whisperServerPath;
        const QString picked = m_services.chooseProgram(
            this, tr("Choose whisper-server"), current.isEmpty() ? Paths::home() : QFileInfo(current).absolutePath());
        if (!picked.isEmpty())
            write([picked](Config& c) { c.whisperServerPath = picked; });
    });
    pathLayout->addWidget(choose);
    m_installEngine = button(tr("Install whisper-server"), QStringLiteral("installEngine"), pathBox, true);
    connect(m_installEngine, &QPushButton::clicked, this, [this] { m_installPanel->start(); });
    pathLayout->addWidget(m_installEngine);
    addLabeledRow(tr("whisper-server path"), pathBox);
    addRow(buildInstallDetail());
    connect(&m_installer, &EngineInstaller::changed, this, [this] { showInstaller(m_store.config()); });
    connect(&m_installer, &EngineInstaller::finished, this, [this] { showInstaller(m_store.config()); });
    connect(m_installPanel, &EngineInstallPanel::buildStarted, this, &EnginePage::engineInstallStarted);
    // The engine gave up before; now it finds the new program.
    connect(m_installPanel, &EngineInstallPanel::installed, this, [this] {
        if (m_store.config().provider == TranscriptionProvider::local) {
            m_engine.stop();
            m_engine.start();
        }
    });

    auto* restart = button(tr("Restart Engine"), QStringLiteral("restartEngine"), nullptr);
    connect(restart, &QPushButton::clicked, this, [this] {
        m_engine.stop();
        m_engine.start();
    });
    QHBoxLayout* restartLayout = nullptr;
    auto* restartRow = hbox(nullptr, -1, &restartLayout);
    restart->setParent(restartRow);
    restartLayout->addWidget(restart);
    restartLayout->addStretch(1);
    addRow(restartRow);

    connect(&m_engine, &EngineControl::stateChanged, this, [this] { refresh(m_store.config()); });
}

QWidget* EnginePage::buildInstallDetail()
{
    m_installDetail = new QWidget;
    m_installDetail->setObjectName(QStringLiteral("installDetail"));
    auto* column = new QVBoxLayout(m_installDetail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_installErrorRow = FormStyle::warningRow(FormStyle::Symbol::exclamationCircleFill, FormStyle::red(),
                                              &m_installError, m_installDetail);
    m_installError->setObjectName(QStringLiteral("installError"));
    m_installError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_installErrorRow);

    m_installPanel = new EngineInstallPanel(m_installer, m_installDetail);
    column->addWidget(m_installPanel);
    return m_installDetail;
}

void EnginePage::showInstaller(const Config& config)
{
    const bool found = WhisperServerLocator::resolveServerPath(config.whisperServerPath).has_value();
    const bool installing = m_installer.phase() == EngineInstaller::Phase::running;
    const bool failed = m_installer.phase() == EngineInstaller::Phase::failed;
    m_installEngine->setVisible(!found || installing);
    m_installEngine->setEnabled(!installing);
    m_installErrorRow->setVisible(failed && !found);
    m_installError->setText(failed ? tr("whisper-server was not installed: %1").arg(m_installer.errorText())
                                   : QString());
    m_installPanel->showState(found);
    m_installDetail->setVisible(m_installPanel->hasContent() || m_installErrorRow->isVisibleTo(m_installDetail));
}

QString EnginePage::serverPathPlaceholder()
{
    // Folders, in the order they are searched, each named once.
    QStringList folders;
    for (const QString& candidate : WhisperServerLocator::serverPathCandidates(QString())) {
        const QString folder = Paths::withTilde(QFileInfo(candidate).absolutePath());
        if (!folders.contains(folder))
            folders << folder;
    }
    constexpr int kShown = 3;
    QString list = folders.mid(0, kShown).join(QStringLiteral(", "));
    if (folders.size() > kShown)
        list += QStringLiteral(", …");
    return tr("Automatic — searches %1").arg(list);
}

void EnginePage::refresh(const Config& config)
{
    using State = EngineControl::State;
    QColor color;
    switch (m_engine.state()) {
    case State::stopped:
        color = FormStyle::gray();
        break;
    case State::starting:
        color = FormStyle::yellow();
        break;
    case State::ready:
        color = FormStyle::green();
        break;
    case State::idle:
        color = FormStyle::gray();
        break;
    case State::failed:
        color = FormStyle::red();
        break;
    }
    m_engineDot->setPixmap(FormStyle::symbol(FormStyle::Symbol::filledCircle, color, 8));
    m_engineDot->setProperty("color", color.name());
    m_engineStatus->setText(m_engine.stateText());
    m_device->setText(m_engine.deviceText());
    m_deviceRow->setVisible(!m_device->text().isEmpty());
    {
        const QStringList devices = m_engine.gpuDevices();
        const QSignalBlocker block(m_devicePicker);
        m_devicePicker->clear();
        for (int i = 0; i < devices.size(); ++i)
            m_devicePicker->addItem(devices[i], i);
        m_devicePicker->setCurrentIndex(m_devicePicker->findData(config.engineDevice));
        m_devicePickerRow->setVisible(devices.size() > 1);
    }

    {
        const QSignalBlocker block(m_idleUnload);
        m_idleUnload->setCurrentIndex(m_idleUnload->findData(config.idleUnloadMinutes));
    }
    {
        const QSignalBlocker block(m_engineThreads);
        int index = m_engineThreads->findData(config.engineThreads);
        if (index < 0) {
            // A count set in the file that the list does not offer.
            m_engineThreads->addItem(QString::number(config.engineThreads), config.engineThreads);
            index = m_engineThreads->count() - 1;
        }
        m_engineThreads->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(m_fasterShort);
        m_fasterShort->setChecked(config.fasterShortDictations);
    }
    {
        const QSignalBlocker block(m_whileSpeaking);
        m_whileSpeaking->setChecked(config.transcribeWhileSpeaking);
    }
    bool ok = false;
    const qint64 shownPort = m_serverPort->text().toLongLong(&ok);
    if (!m_serverPort->hasFocus() || (ok && shownPort != config.serverPort))
        setTextIfDifferent(m_serverPort, QString::number(config.serverPort));
    setTextIfDifferent(m_serverPath, config.whisperServerPath);
    showInstaller(config);
}

}  // namespace sayvane
