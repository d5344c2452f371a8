#include "ui/SettingsView.h"

#include "config/ConfigStore.h"
#include "models/WhisperModel.h"
#include "ui/settings/DictationPage.h"
#include "ui/settings/EnginePage.h"
#include "ui/settings/GeneralPage.h"
#include "ui/settings/ModelPage.h"
#include "ui/settings/PermissionsPage.h"
#include "ui/settings/TranscriptionPage.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace sayvane {

SettingsView::SettingsView(ConfigStore& store, EngineControl& engine, ModelDownloader& downloader,
                           WindowServices& services, Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setMinimumSize(kContentWidth, kMinimumHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsForm"));
    content->setFixedWidth(kContentWidth);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(18);

    m_permissions = new PermissionsPage(store, services);
    m_dictation = new DictationPage(store, services);
    m_transcription = new TranscriptionPage(store);
    m_model = new ModelPage(store, downloader, services);
    m_engine = new EnginePage(store, engine);
    m_general = new GeneralPage(store);
    m_pages = {m_permissions, m_dictation, m_transcription, m_model, m_engine, m_general};
    for (SettingsPage* page : std::as_const(m_pages))
        layout->addWidget(page);
    layout->addStretch(1);
    m_scroll->setWidget(content);

    connect(&m_store, &ConfigStore::changed, this, [this] { refresh(); });

    m_permissionTicker = clock.createTimer();
    m_permissionTicker->setCallback([this] { refreshPermissions(); });
    m_permissionTicker->start(std::chrono::seconds(2));

    refresh();
}

SettingsView::~SettingsView() = default;

QSize SettingsView::sizeHint() const
{
    const int scrollBar = m_scroll ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    int height = kMinimumHeight;
    if (m_scroll && m_scroll->widget())
        height = qBound(kMinimumHeight, m_scroll->widget()->sizeHint().height(), 760);
    return QSize(kContentWidth + scrollBar, height);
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

}  // namespace sayvane
