#include "ui/WelcomeView.h"

#include "config/ConfigStore.h"
#include "core/PlatformTexts.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "system/PermissionFixer.h"
#include "ui/AppIcons.h"
#include "ui/settings/ModelPage.h"
#include "ui/settings/FormStyle.h"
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

QPushButton* stepButton(const QString& text, const QString& objectName)
{
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    FormStyle::makeProminent(b);
    return b;
}

}  // namespace

struct WelcomeView::StepRow {
    int number = 0;
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QWidget* action = nullptr;

    void show(bool done, const QColor& secondary)
    {
        icon->setPixmap(done ? FormStyle::symbol(FormStyle::Symbol::checkmarkCircleFill, FormStyle::green(),
                                                 kStepSymbolSize)
                             : FormStyle::symbol(FormStyle::Symbol::numberCircle, secondary, kStepSymbolSize,
                                                 number));
        icon->setProperty("done", done);
        action->setVisible(!done);
    }
};

WelcomeView::WelcomeView(ConfigStore& store, ModelDownloader& downloader, WindowServices& services,
                         std::function<void()> onDone, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_downloader(downloader),
      m_onDone(std::move(onDone)),
      m_services(services),
      m_micStatus(m_services.microphoneStatus()),
      m_axTrusted(m_services.accessibilityTrusted())
{
    for (auto& step : m_steps)
        step = std::make_unique<StepRow>();
    build();

    connect(&m_store, &ConfigStore::changed, this, [this] { refresh(); });
    connect(&m_downloader, &ModelDownloader::progressChanged, this, [this] { refresh(); });

    m_ticker = clock.createTimer();
    m_ticker->setCallback([this] { refreshPermissions(); });
    m_ticker->start(std::chrono::milliseconds(1500));

    refresh();
}

WelcomeView::~WelcomeView() = default;

QWidget* WelcomeView::stepRow(StepRow& row, int number, const QString& title, QWidget* action)
{
    row.number = number;
    row.widget = new QWidget(this);
    row.widget->setObjectName(QStringLiteral("step") + QString::number(number));
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);

    row.icon = new QLabel(row.widget);
    row.icon->setObjectName(QStringLiteral("icon"));
    row.icon->setFixedSize(kStepSymbolSize, kStepSymbolSize);
    layout->addWidget(row.icon, 0, Qt::AlignVCenter);

    auto* text = new QLabel(title, row.widget);
    text->setObjectName(QStringLiteral("title"));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    row.action = action;
    action->setParent(row.widget);
    layout->addWidget(action, 0, Qt::AlignVCenter);
    return row.widget;
}

void WelcomeView::build()
{
    setFixedWidth(kWidth);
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

    auto* tagline = new QLabel(tr("Fast, private dictation. Three quick steps and you're talking."), this);
    FormStyle::setSecondary(tagline);
    layout->addWidget(tagline, 0, Qt::AlignHCenter);

    // Step actions.
    auto* microphoneActions = new QWidget;
    auto* micLayout = new QHBoxLayout(microphoneActions);
    micLayout->setContentsMargins(0, 0, 0, 0);
    m_allowMicrophone = stepButton(tr("Allow\u2026"), QStringLiteral("allowMicrophone"));
    m_fixMicrophone = stepButton(tr("Fix\u2026"), QStringLiteral("fixMicrophone"));
    micLayout->addWidget(m_allowMicrophone);
    micLayout->addWidget(m_fixMicrophone);
    connect(m_allowMicrophone, &QPushButton::clicked, this, [this] { m_services.requestMicrophone(); });
    connect(m_fixMicrophone, &QPushButton::clicked, this,
            [this] { m_services.resetAndRelaunch(PermissionFixer::kMicrophone); });

    auto* enableAx = stepButton(tr("Enable\u2026"), QStringLiteral("enableAccessibility"));
    connect(enableAx, &QPushButton::clicked, this, [this] {
        m_services.promptAccessibility();
        m_services.openSystemSettings(PermissionFixer::kAccessibilityPane);
    });

    auto* modelActions = new QWidget;
    auto* modelLayout = new QHBoxLayout(modelActions);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    m_download = stepButton(tr("Download"), QStringLiteral("download"));
    connect(m_download, &QPushButton::clicked, this,
            [this] { m_downloader.download(WhisperModel::firstLaunchModel()); });
    modelLayout->addWidget(m_download);
    m_downloadProgress = new QWidget(modelActions);
    m_downloadProgress->setObjectName(QStringLiteral("downloadProgress"));
    auto* progressLayout = new QHBoxLayout(m_downloadProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    m_progressBar = new QProgressBar(m_downloadProgress);
    m_progressBar->setObjectName(QStringLiteral("progress"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedSize(110, 8);
    progressLayout->addWidget(m_progressBar, 0, Qt::AlignVCenter);
    m_percent = new QLabel(m_downloadProgress);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_percent->setFont(FormStyle::monospacedDigits(FormStyle::caption()));
    FormStyle::setSecondary(m_percent);
    progressLayout->addWidget(m_percent, 0, Qt::AlignVCenter);
    modelLayout->addWidget(m_downloadProgress);

    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(28, 0, 28, 0);
    steps->setSpacing(12);
    steps->addWidget(stepRow(*m_steps[0], 1, tr("Allow the microphone"), microphoneActions));
    steps->addWidget(stepRow(*m_steps[1], 2, tr("Enable Accessibility (for the dictation key)"), enableAx));
    steps->addWidget(stepRow(*m_steps[2], 3, tr("Get the speech model"), modelActions));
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

bool WelcomeView::modelPresent() const
{
    const QString& path = m_store.config().modelPath;
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool WelcomeView::allDone() const
{
    return m_micStatus == Permissions::MicrophoneStatus::authorized && m_axTrusted && modelPresent();
}

void WelcomeView::refreshPermissions()
{
    m_micStatus = m_services.microphoneStatus();
    m_axTrusted = m_services.accessibilityTrusted();
    refresh();
}

void WelcomeView::refresh()
{
    const QColor secondary = FormStyle::secondary(this);

    const bool micDone = m_micStatus == Permissions::MicrophoneStatus::authorized;
    m_steps[0]->show(micDone, secondary);
    const bool notAsked = m_micStatus == Permissions::MicrophoneStatus::notDetermined;
    m_allowMicrophone->setVisible(notAsked);
    m_fixMicrophone->setVisible(!notAsked);

    m_steps[1]->show(m_axTrusted, secondary);

    m_steps[2]->show(modelPresent(), secondary);
    const auto& progress = m_downloader.progress();
    const auto running = progress.constFind(WhisperModel::firstLaunchModel().fileName);
    const bool downloading = running != progress.constEnd();
    m_download->setVisible(!downloading);
    m_downloadProgress->setVisible(downloading);
    if (downloading) {
        m_progressBar->setValue(int(qBound(0.0, *running, 1.0) * 1000));
        m_percent->setText(ModelPage::percentText(*running));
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
