#include "ui/SettingsView.h"

#include "config/ConfigStore.h"
#include "models/WhisperModel.h"
#include "ui/settings/CleanupPage.h"
#include "ui/settings/DictationPage.h"
#include "ui/settings/EnginePage.h"
#include "ui/settings/GeneralPage.h"
#include "ui/settings/ModelPage.h"
#include "ui/settings/PermissionsPage.h"
#include "ui/settings/ProfilesPage.h"
#include "ui/settings/ReplacementsPage.h"
#include "ui/settings/TranscriptionPage.h"
#include "ui/settings/WheelGuard.h"
#include "ui/settings/WindowServices.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace sayvane {

SettingsView::SettingsView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                           EngineInstaller& installer, WindowServices& services, Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("settingsForm"));
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(18);

    layout->addWidget(loadProblemBanner());

    m_permissions = new PermissionsPage(store, services);
    m_dictation = new DictationPage(store, services);
    m_dictation->setKeyAvailability([&services](HotkeyChoice key) { return services.canSeeKey(key); });
    m_transcription = new TranscriptionPage(store);
    m_model = new ModelPage(store, downloader, services);
    m_engine = new EnginePage(store, engine, installer, services);
    connect(m_engine, &EnginePage::engineInstallStarted, this, &SettingsView::engineInstallStarted);
    m_general = new GeneralPage(store);
    auto* replacements = new ReplacementsPage(store);
    auto* cleanup = new CleanupPage(store);
    auto* profiles = new ProfilesPage(store);
    m_pages = {m_permissions,   m_dictation, replacements, cleanup,  profiles,
               m_transcription, m_model,     m_engine,     m_general};
    for (SettingsPage* page : std::as_const(m_pages))
        layout->addWidget(page);
    layout->addStretch(1);
    m_scroll->setWidget(m_content);

    m_wheelGuard = new WheelGuard(m_scroll, this);
    m_wheelGuard->guardAll(m_content);

    connect(&m_store, &ConfigStore::changed, this, [this] { refresh(); });

    m_permissionTicker = clock.createTimer();
    m_permissionTicker->setCallback([this] { refreshPermissions(); });
    m_permissionTicker->start(std::chrono::seconds(2));

    refresh();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::loadProblemBanner()
{
    // Said at the top of the form until the user has acknowledged it: what
    // became of the settings file at start, and a change that could not be
    // saved.
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("loadProblemBanner"));
    banner->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(banner);
    auto* texts = new QVBoxLayout;
    const auto label = [texts](const QString& name) {
        auto* text = new QLabel;
        text->setObjectName(name);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(text);
        return text;
    };
    auto* loadText = label(QStringLiteral("loadProblem"));
    auto* saveText = label(QStringLiteral("saveProblem"));
    row->addLayout(texts, 1);
    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName(QStringLiteral("dismissLoadProblem"));
    ok->setAccessibleName(tr("Dismiss the notice about the settings file"));
    row->addWidget(ok, 0, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, &m_store, [this] {
        m_store.dismissLoadProblem();
        m_store.dismissSaveProblem();
    });
    const auto follow = [this, banner, loadText, saveText] {
        loadText->setText(m_store.loadProblem());
        loadText->setVisible(!m_store.loadProblem().isEmpty());
        saveText->setText(m_store.saveProblem());
        saveText->setVisible(!m_store.saveProblem().isEmpty());
        banner->setVisible(!m_store.loadProblem().isEmpty() || !m_store.saveProblem().isEmpty());
    };
    connect(&m_store, &ConfigStore::loadProblemChanged, banner, follow);
    connect(&m_store, &ConfigStore::saveProblemChanged, banner, follow);
    follow();
    return banner;
}

QSize SettingsView::sizeHint() const
{
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    // As wide as the widest row needs in this font, so nothing is cut off.
    const int width = qMax(kContentWidth, m_content->minimumSizeHint().width());
    const int contentHeight =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return QSize(width + scrollBar, qBound(kMinimumHeight, contentHeight, 760));
}

QSize SettingsView::minimumSizeHint() const { return QSize(sizeHint().width(), kSmallestHeight); }

QWidget* SettingsView::sectionPage(SettingsSection section) const
{
    switch (section) {
    case SettingsSection::permissions:
        return m_permissions;
    case SettingsSection::dictation:
        return m_dictation;
    case SettingsSection::transcription:
        return m_transcription;
    case SettingsSection::model:
        return m_model;
    case SettingsSection::engine:
        return m_engine;
    case SettingsSection::general:
        return m_general;
    }
    return m_permissions;
}

void SettingsView::showSection(SettingsSection section)
{
    QWidget* page = sectionPage(section);
    if (!page->isVisibleTo(this))
        page = m_transcription;
    // Lay the form out now, so the page is where it will be drawn.
    m_content->layout()->activate();
    m_scroll->verticalScrollBar()->setValue(page->y() - m_content->layout()->contentsMargins().top());
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Custom models are listed afresh each time the form is put on screen,
    // and only then.
    m_model->showCustomModels(refreshExtraModels());
    refreshPermissions();
}

void SettingsView::refresh()
{
    const Config& config = m_store.config();
    for (SettingsPage* page : std::as_const(m_pages))
        page->refresh(config);
    // The local engine's sections exist only while it is chosen.
    const bool local = config.provider == TranscriptionProvider::local;
    m_model->setVisible(local);
    m_engine->setVisible(local);
}

void SettingsView::refreshPermissions() { m_permissions->refreshPermissions(); }

const QStringList& SettingsView::extraModels() const { return m_model->extraModels(); }

bool SettingsView::launchAtLogin() const { return m_general->launchAtLogin(); }

EngineInstaller& SettingsView::engineInstaller() { return m_engine->engineInstaller(); }

}  // namespace sayvane
