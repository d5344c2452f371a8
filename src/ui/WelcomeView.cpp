#include "ui/WelcomeView.h"

#include "config/ConfigStore.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "models/ModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "transcription/EngineControl.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/AppIcons.h"
#include "ui/EngineInstallPanel.h"
#include "ui/EngineInstaller.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/KeyRecorderField.h"
#include "ui/settings/ModelPage.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/WindowServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane {

namespace {

constexpr int kStepSymbolSize = 20;

// The steps' buttons are prominent unless told otherwise.
QPushButton* stepButton(const QString& text, const QString& objectName, bool prominent = true)
{
    return FormWidgets::button(text, objectName, nullptr, prominent);
}

QWidget* row(QHBoxLayout** layoutOut)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    *layoutOut = layout;
    return widget;
}

// A 110-point progress bar ("progress", 0…`maximum`) with a caption-sized,
// secondary text beside it.
QWidget* progressRow(const QString& objectName, int maximum, QProgressBar** barOut, QLabel** textOut)
{
    QHBoxLayout* layout = nullptr;
    QWidget* widget = row(&layout);
    widget->setObjectName(objectName);
    layout->setSpacing(8);
    auto* bar = new QProgressBar(widget);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setRange(0, maximum);
    bar->setTextVisible(false);
    bar->setFixedSize(110, 8);
    layout->addWidget(bar, 0, Qt::AlignVCenter);
    auto* text = new QLabel(widget);
    text->setFont(FormStyle::caption());
    FormStyle::setSecondary(text);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    *barOut = bar;
    *textOut = text;
    return widget;
}

}  // namespace

struct WelcomeView::StepRow {
    int number = 0;
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QWidget* action = nullptr;
    // A line under the step: why its action failed.
    QLabel* detail = nullptr;

    void show(bool done, const QColor& secondary)
    {
        showIcon(done, secondary);
        if (action)
            action->setVisible(!done);
    }
    void showIcon(bool done, const QColor& secondary)
    {
        icon->setPixmap(
            done ? FormStyle::symbol(FormStyle::Symbol::checkmarkCircleFill, FormStyle::green(), kStepSymbolSize)
                 : FormStyle::symbol(FormStyle::Symbol::numberCircle, secondary, kStepSymbolSize, number));
        icon->setProperty("done", done);
        icon->setProperty("number", number);
    }
    void showDetail(const QString& text)
    {
        detail->setText(text);
        detail->setVisible(!text.isEmpty());
    }
};

WelcomeView::WelcomeView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                         EngineInstaller& installer, WindowServices& services, std::function<void()> onDone,
                         Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_downloader(downloader), m_installer(installer),
      m_onDone(std::move(onDone)), m_services(services), m_keyboardAccess(m_services.keyboardAccess()),
      m_keyboardStepShown(m_services.keyboardAccessCanChange() || !m_keyboardAccess),
      m_keyboardStep(std::make_unique<StepRow>()), m_modelStep(std::make_unique<StepRow>()),
      m_engineStep(std::make_unique<StepRow>())
{
    build();

    connect(&m_store, &ConfigStore::changed, this, [this] { refresh(); });
    connect(&m_downloader, &ModelDownloader::progressChanged, this, [this] { refresh(); });
    connect(&m_downloader, &ModelDownloader::errorsChanged, this, [this] { refresh(); });
    connect(&m_installer, &EngineInstaller::changed, this, [this] { refresh(); });
    connect(&m_installer, &EngineInstaller::finished, this, [this] { refresh(); });
    connect(m_installPanel, &EngineInstallPanel::buildStarted, this, &WelcomeView::engineInstallStarted);
    connect(m_installPanel, &EngineInstallPanel::installed, this, [this] { engineInstalled(); });

    m_ticker = clock.createTimer();
    m_ticker->setCallback([this] { refreshPermissions(); });
    m_ticker->start(std::chrono::milliseconds(1500));

    refresh();
}

WelcomeView::~WelcomeView() = default;

QWidget* WelcomeView::stepRow(StepRow& step, const QString& objectName, const QString& title, QWidget* action)
{
    step.widget = new QWidget(this);
    step.widget->setObjectName(objectName);
    auto* column = new QVBoxLayout(step.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QHBoxLayout* layout = nullptr;
    auto* top = row(&layout);
    top->setParent(step.widget);
    step.icon = new QLabel(top);
    step.icon->setObjectName(QStringLiteral("icon"));
    step.icon->setFixedSize(kStepSymbolSize, kStepSymbolSize);
    layout->addWidget(step.icon, 0, Qt::AlignVCenter);

    auto* text = new QLabel(title, top);
    text->setObjectName(QStringLiteral("title"));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    step.action = action;
    if (action) {
        action->setParent(top);
        layout->addWidget(action, 0, Qt::AlignVCenter);
    }
    column->addWidget(top);

    step.detail = new QLabel(step.widget);
    step.detail->setObjectName(QStringLiteral("detail"));
    step.detail->setWordWrap(true);
    step.detail->setTextFormat(Qt::PlainText);
    step.detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    step.detail->setContentsMargins(kStepSymbolSize + 6, 0, 0, 0);
    FormStyle::setTextColor(step.detail, FormStyle::red());
    step.detail->hide();
    column->addWidget(step.detail);
    return step.widget;
}

void WelcomeView::build()
{
    setMinimumWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 28, 0, 24);
    layout->setSpacing(18);

    auto* icon = new QLabel(this);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = AppIcons::application();
    icon->setPixmap(appIcon.pixmap(QSize(72, 72)));
    icon->setFixedSize(72, 72);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* heading = new QLabel(tr("Welcome to Sayvane"), this);
    heading->setFont(FormStyle::title(true));
    layout->addWidget(heading, 0, Qt::AlignHCenter);

    m_tagline = new QLabel(this);
    m_tagline->setObjectName(QStringLiteral("tagline"));
    FormStyle::setSecondary(m_tagline);
    layout->addWidget(m_tagline, 0, Qt::AlignHCenter);

    auto* modelActions = new QWidget;
    auto* modelLayout = new QHBoxLayout(modelActions);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    m_download = stepButton(tr("Download"), QStringLiteral("download"));
    m_firstModel = &ModelChoice::firstModel(ModelChoice::Computer::here(m_store.config()), m_store.config().language);
    m_download->setAccessibleName(tr("Download %1").arg(m_firstModel->title));
    connect(m_download, &QPushButton::clicked, this, [this] { m_downloader.download(*m_firstModel); });
    modelLayout->addWidget(m_download);
    m_downloadProgress = progressRow(QStringLiteral("downloadProgress"), 1000, &m_progressBar, &m_percent);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setFont(FormStyle::monospacedDigits(FormStyle::caption()));
    modelLayout->addWidget(m_downloadProgress);

    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(28, 0, 28, 0);
    steps->setSpacing(12);
    // Keyboard access is granted outside Sayvane (a group, a session), so
    // its step has nothing to click: its line under it says what to do.
    steps->addWidget(stepRow(*m_keyboardStep, QStringLiteral("keyboardStep"),
                             tr("Keyboard access (for the dictation key)"), nullptr));
    FormStyle::setSecondary(m_keyboardStep->detail);
    steps->addWidget(stepRow(*m_modelStep, QStringLiteral("modelStep"), tr("Get the speech model"), modelActions));
    steps->addWidget(stepRow(*m_engineStep, QStringLiteral("engineStep"),
                             tr("Install the speech engine (whisper-server)"), buildEngineActions()));
    m_engineStep->widget->layout()->addWidget(buildEngineDetail());
    layout->addLayout(steps);

    layout->addLayout(FormStyle::insetDivider(this));

    auto* hints = new QVBoxLayout;
    hints->setSpacing(4);
    auto* how = new QLabel(this);
    how->setObjectName(QStringLiteral("howTo"));
    how->setTextFormat(Qt::RichText);
    how->setText(tr("Then click into any text field, <b>%1</b>, and speak.")
                     .arg(PlatformTexts::welcomeHoldKey().toHtmlEscaped()));
    hints->addWidget(how, 0, Qt::AlignHCenter);
    auto* release = new QLabel(tr("Release to insert your words. Change the key anytime in Settings."), this);
    release->setFont(FormStyle::caption());
    FormStyle::setSecondary(release);
    hints->addWidget(release, 0, Qt::AlignHCenter);
    layout->addLayout(hints);
    layout->addLayout(buildKeyRow());

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_onDone)
            m_onDone();
        emit done();
    });
    layout->addWidget(m_close, 0, Qt::AlignHCenter);
}

QWidget* WelcomeView::buildEngineActions()
{
    auto* actions = new QWidget;
    auto* layout = new QHBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    m_installEngine = stepButton(tr("Install whisper-server"), QStringLiteral("installEngine"));
    connect(m_installEngine, &QPushButton::clicked, this, [this] { m_installPanel->start(); });
    layout->addWidget(m_installEngine);
    m_chooseEngine = stepButton(tr("Choose\u2026"), QStringLiteral("chooseEngine"), false);
    m_chooseEngine->setAccessibleName(tr("Choose whisper-server\u2026"));
    connect(m_chooseEngine, &QPushButton::clicked, this, [this] {
        const QString picked = m_services.chooseProgram(this, tr("Choose whisper-server"), Paths::home());
        if (picked.isEmpty())
            return;
        // The engine follows the setting by itself.
        Config config = m_store.config();
        config.whisperServerPath = picked;
        m_store.setConfig(config);
    });
    layout->addWidget(m_chooseEngine);
    return actions;
}

QWidget* WelcomeView::buildEngineDetail()
{
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(kStepSymbolSize + 6, 0, 0, 0);
    column->setSpacing(4);

    m_installPanel = new EngineInstallPanel(m_installer, detail);
    m_installPanel->setFont(FormStyle::caption());
    column->addWidget(m_installPanel);
    connect(m_installPanel, &EngineInstallPanel::logToggled, this, [this] {
        if (QWidget* top = window())
            top->adjustSize();
    });
    return detail;
}

bool WelcomeView::modelPresent() const
{
    const QString& path = m_store.config().modelPath;
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool WelcomeView::engineFound() const
{
    return WhisperServerLocator::resolveServerPath(m_store.config().whisperServerPath).has_value();
}

bool WelcomeView::engineStepShown() const
{
    return m_engineWasMissing && m_store.config().provider == TranscriptionProvider::local;
}

bool WelcomeView::allDone() const
{
    return m_keyboardAccess && modelPresent() && (!engineStepShown() || engineFound());
}

QLayout* WelcomeView::buildKeyRow()
{
    // The dictation key, chosen by pressing it, as in Settings.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* label = new QLabel(tr("Dictation key:"), this);
    label->setFont(FormStyle::caption());
    row->addWidget(label);
    m_keyRecorder = new KeyRecorderField(this);
    m_keyRecorder->setObjectName(QStringLiteral("welcomeKeyRecorder"));
    m_keyRecorder->setAccessibleName(tr("Dictation key"));
    label->setBuddy(m_keyRecorder);
    m_keyRecorder->setTakenCheck([this](const KeyBinding& binding) { return m_services.bindingTaken(binding); });
    connect(m_keyRecorder, &KeyRecorderField::recordingChanged, this,
            [this](bool recording) { m_services.pauseDictationKeys(recording); });
    connect(m_keyRecorder, &KeyRecorderField::recorded, this, [this](const KeyBinding& recorded) {
        Config config = m_store.config();
        QList<KeyBinding> list = config.bindings();
        KeyBinding first = recorded;
        first.mode = list.first().mode;
        list.first() = first;
        if (list.size() > 1 && list[1].sameKeys(first))
            list.removeAt(1);
        config.setBindings(list);
        m_store.setConfig(config);
    });
    m_keyRecorder->setBinding(m_store.config().bindings().first());
    row->addWidget(m_keyRecorder);
    m_changeKeysInDesktop = new QPushButton(tr("Change in System Settings"), this);
    m_changeKeysInDesktop->setObjectName(QStringLiteral("welcomeChangeKeysInDesktop"));
    m_changeKeysInDesktop->setAutoDefault(false);
    connect(m_changeKeysInDesktop, &QPushButton::clicked, this, [this] { m_services.changeKeysInDesktop(); });
    m_changeKeysInDesktop->setVisible(m_services.canChangeKeysInDesktop());
    row->addWidget(m_changeKeysInDesktop);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(m_keyRecorder->note());
    return column;
}

void WelcomeView::refreshPermissions()
{
    m_keyboardAccess = m_services.keyboardAccess();
    // The portal's shortcuts are bound a moment after the start.
    m_changeKeysInDesktop->setVisible(m_services.canChangeKeysInDesktop());
    refresh();
}

void WelcomeView::engineInstalled()
{
    // The engine tried and failed before; now it finds the new program.
    if (m_store.config().provider == TranscriptionProvider::local) {
        m_engine.stop();
        m_engine.start();
    }
}

void WelcomeView::refresh()
{
    if (m_keyRecorder && !m_keyRecorder->isRecording())
        m_keyRecorder->setBinding(m_store.config().bindings().first());
    const QColor secondary = FormStyle::secondary(this);

    const bool found = engineFound();
    if (!found && m_store.config().provider == TranscriptionProvider::local)
        m_engineWasMissing = true;
    const bool engineStep = engineStepShown();
    // The steps shown are numbered in order.
    int shownSteps = 0;
    const std::pair<StepRow*, bool> steps[] = {
        {m_keyboardStep.get(), m_keyboardStepShown}, {m_modelStep.get(), true}, {m_engineStep.get(), engineStep}};
    for (const auto& [step, visible] : steps) {
        step->widget->setVisible(visible);
        step->number = visible ? ++shownSteps : 0;
    }

    m_keyboardStep->show(m_keyboardAccess, secondary);
    m_keyboardStep->showDetail(m_keyboardAccess ? QString() : m_services.keyboardAccessHelp());

    const bool model = modelPresent();
    m_modelStep->show(model, secondary);
    const WhisperModel& first = *m_firstModel;
    const auto& progress = m_downloader.progress();
    const auto running = progress.constFind(first.fileName);
    const bool downloading = running != progress.constEnd();
    m_download->setVisible(!downloading);
    m_downloadProgress->setVisible(downloading);
    if (downloading) {
        m_progressBar->setValue(int(qBound(0.0, *running, 1.0) * 1000));
        m_percent->setText(ModelPage::percentText(*running));
    }
    // A failed download says so, with "Download" offered again.
    const QString downloadError = m_downloader.errors().value(first.fileName);
    m_modelStep->showDetail(
        model || downloading || downloadError.isEmpty() ? QString() : tr("The download failed: %1").arg(downloadError));

    m_engineStep->show(found, secondary);
    const bool installing = m_installer.phase() == EngineInstaller::Phase::running;
    const bool failed = m_installer.phase() == EngineInstaller::Phase::failed;
    m_installEngine->setEnabled(!installing);
    m_chooseEngine->setEnabled(!installing);
    m_installPanel->showState(found);
    m_engineStep->showDetail(failed && !found ? tr("whisper-server was not installed: %1").arg(m_installer.errorText())
                                              : QString());

    switch (shownSteps) {
    case 1:
        m_tagline->setText(tr("Fast, private dictation. One quick step and you're talking."));
        break;
    case 2:
        m_tagline->setText(tr("Fast, private dictation. Two quick steps and you're talking."));
        break;
    default:
        m_tagline->setText(tr("Fast, private dictation. Three quick steps and you're talking."));
        break;
    }

    const bool finished = allDone();
    m_close->setText(finished ? tr("Start Dictating") : tr("Finish Later"));
    if (finished != m_close->property("prominent").toBool()) {
        if (finished) {
            FormStyle::makeProminent(m_close);
        } else {
            m_close->setProperty("prominent", false);
            m_close->setStyleSheet(QString());
        }
    }
}

}  // namespace sayvane
