#include "ui/settings/TranscriptionPage.h"

#include "core/Clock.h"
#include "core/PlatformTexts.h"
#include "transcription/RemoteEndpoint.h"
#include "transcription/RemoteProbe.h"
#include "transcription/RemoteTranscriber.h"
#include "ui/settings/InlineConfirmation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace sayvane {

using namespace FormWidgets;

TranscriptionPage::TranscriptionPage(ConfigStore& store, QWidget* parent)
    : SettingsPage(tr("Transcription"), store, parent)
{
    m_provider = new QComboBox;
    m_provider->setObjectName(QStringLiteral("servicePicker"));
    for (TranscriptionProvider provider : allTranscriptionProviders())
        m_provider->addItem(title(provider), rawValue(provider));
    connect(m_provider, &QComboBox::activated, this,
            [this](int index) { choose(allTranscriptionProviders().value(index)); });
    addLabeledRow(tr("Service"), m_provider);

    m_cloudConfirmation = new InlineConfirmation;
    m_cloudConfirmation->setObjectName(QStringLiteral("cloudConfirmation"));
    addRow(m_cloudConfirmation);

    const auto field = [](const QString& objectName) {
        auto* edit = new QLineEdit;
        edit->setObjectName(objectName);
        edit->setMinimumWidth(260);
        return edit;
    };

    // The key is masked; it edits the entry of the chosen service only.
    m_apiKey = field(QStringLiteral("apiKey"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    m_apiKey->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(m_apiKey, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.setApiKey(text); }); });
    m_apiKeyRow = addLabeledRow(tr("API key"), m_apiKey);
    m_apiKeyRow->setObjectName(QStringLiteral("apiKeyRow"));

    // The model: typed, or picked from what the service listed.
    QHBoxLayout* modelLayout = nullptr;
    QWidget* modelBox = hbox(nullptr, -1, &modelLayout);
    m_apiModel = field(QStringLiteral("apiModel"));
    connect(m_apiModel, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.apiModelOverride = text; }); });
    modelLayout->addWidget(m_apiModel, 1);
    m_modelPicker = new QComboBox(modelBox);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setAccessibleName(tr("Models the service offers"));
    m_modelPicker->hide();
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) {
        const QString model = m_modelPicker->itemText(index);
        m_apiModel->setText(model);
        write([model](Config& c) { c.apiModelOverride = model; });
    });
    modelLayout->addWidget(m_modelPicker);
    m_apiModelRow = addLabeledRow(tr("Model"), modelBox);
    m_apiModelRow->setObjectName(QStringLiteral("apiModelRow"));

    // Typed as it comes; stored in its normal form once the field is left.
    m_baseURL = field(QStringLiteral("baseURL"));
    m_baseURL->setPlaceholderText(baseURLPlaceholder());
    connect(m_baseURL, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.customBaseURL = text; }); });
    connect(m_baseURL, &QLineEdit::editingFinished, this, [this] {
        const QString base = RemoteEndpoint::normalizedBase(m_baseURL->text());
        m_baseURL->setText(base);
        write([base](Config& c) { c.customBaseURL = base; });
    });
    m_baseURLRow = addLabeledRow(tr("Base URL"), m_baseURL);
    m_baseURLRow->setObjectName(QStringLiteral("baseURLRow"));

    m_endpoint = secondaryLabel(QString(), this);
    m_endpoint->setObjectName(QStringLiteral("endpointNote"));
    m_endpoint->setWordWrap(true);
    m_endpoint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(m_endpoint);

    QHBoxLayout* testLayout = nullptr;
    QWidget* testRow = hbox(nullptr, -1, &testLayout);
    testRow->setObjectName(QStringLiteral("testConnectionRow"));
    m_testConnection = button(tr("Test connection"), QStringLiteral("testConnection"), testRow);
    connect(m_testConnection, &QPushButton::clicked, this, &TranscriptionPage::testConnection);
    testLayout->addWidget(m_testConnection);
    m_connectionResult = secondaryLabel(QString(), testRow);
    m_connectionResult->setObjectName(QStringLiteral("connectionResult"));
    m_connectionResult->setWordWrap(true);
    testLayout->addWidget(m_connectionResult, 1);
    addRow(testRow);

    // The second service, asked when the chosen one cannot be reached,
    // fails with a server error or runs out of time.
    m_fallback = new QComboBox;
    m_fallback->setObjectName(QStringLiteral("fallbackPicker"));
    connect(m_fallback, &QComboBox::activated, this, [this](int index) {
        const QString raw = m_fallback->itemData(index).toString();
        chooseFallback(raw.isEmpty() ? std::nullopt : transcriptionProviderFromRaw(raw));
    });
    addLabeledRow(tr("If it fails, use"), m_fallback);
    m_fallbackConfirmation = new InlineConfirmation;
    m_fallbackConfirmation->setObjectName(QStringLiteral("fallbackConfirmation"));
    addRow(m_fallbackConfirmation);
    m_fallbackKey = field(QStringLiteral("fallbackApiKey"));
    m_fallbackKey->setEchoMode(QLineEdit::Password);
    m_fallbackKey->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(m_fallbackKey, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([text](Config& c) {
            if (const auto second = c.effectiveFallback())
                c.apiKeys.insert(rawValue(*second), text);
        });
    });
    m_fallbackKeyRow = addLabeledRow(tr("Its API key"), m_fallbackKey);
    m_fallbackKeyRow->setObjectName(QStringLiteral("fallbackApiKeyRow"));

    m_costNote = secondaryLabel(QString(), this);
    m_costNote->setObjectName(QStringLiteral("costNote"));
    m_costNote->setWordWrap(true);
    addRow(m_costNote);

    m_whileSpeaking = settingSwitch(tr("Transcribe while I speak"), QStringLiteral("transcribeWhileSpeakingRemote"),
                                    &Config::transcribeWhileSpeakingRemote);
    addRow(m_whileSpeaking);
    m_whileSpeakingNote = secondaryLabel(
        tr("A long dictation is sent in pieces, cut where you pause, while you still speak, so that its text is "
           "ready sooner. Off by default: several requests cost more than one, and some services bill a minimum "
           "for each (Groq bills at least 10 seconds per request)."),
        this);
    m_whileSpeakingNote->setObjectName(QStringLiteral("transcribeWhileSpeakingNote"));
    m_whileSpeakingNote->setWordWrap(true);
    addRow(m_whileSpeakingNote);

    footerLabel()->setObjectName(QStringLiteral("transcriptionFooter"));
}

void TranscriptionPage::choose(TranscriptionProvider provider)
{
    const auto use = [this, provider] { write([provider](Config& c) { c.provider = provider; }); };
    // Leaving the computer is the user's decision, made once, knowingly.
    if (m_store.config().provider == TranscriptionProvider::local && provider != TranscriptionProvider::local) {
        m_cloudConfirmation->ask(
            tr("Audio will leave this computer: each recording is sent to %1 over the internet for "
               "transcription.")
                .arg(title(provider)),
            tr("Use %1").arg(title(provider)), use, [this] { refresh(m_store.config()); });
        return;
    }
    m_cloudConfirmation->dismiss();
    use();
}

void TranscriptionPage::chooseFallback(std::optional<TranscriptionProvider> provider)
{
    const auto use = [this, provider] { write([provider](Config& c) { c.fallbackProvider = provider; }); };
    // Each service on the internet is the user's decision, as the chosen one is.
    if (provider && *provider != TranscriptionProvider::local) {
        m_fallbackConfirmation->ask(
            tr("Audio will leave this computer when %1 fails: such a recording is sent to %2 over the internet "
               "for transcription.")
                .arg(title(m_store.config().provider), title(*provider)),
            tr("Use %1 then").arg(title(*provider)), use, [this] { refresh(m_store.config()); });
        return;
    }
    m_fallbackConfirmation->dismiss();
    use();
}

void TranscriptionPage::refreshFallback(const Config& config)
{
    if (!m_fallbackConfirmation->isAsking()) {
        const QSignalBlocker block(m_fallback);
        m_fallback->clear();
        m_fallback->addItem(tr("Nothing — say it failed"), QString());
        for (TranscriptionProvider provider : allTranscriptionProviders()) {
            if (provider != config.provider)
                m_fallback->addItem(title(provider), rawValue(provider));
        }
        const std::optional<TranscriptionProvider> second = config.effectiveFallback();
        m_fallback->setCurrentIndex(second ? m_fallback->findData(rawValue(*second)) : 0);
    }
    const std::optional<TranscriptionProvider> second = config.effectiveFallback();
    const bool secondRemote = second && *second != TranscriptionProvider::local;
    m_fallbackKeyRow->setVisible(secondRemote);
    if (secondRemote) {
        setTextIfDifferent(m_fallbackKey, config.apiKeys.value(rawValue(*second)));
        m_fallbackKey->setPlaceholderText(apiKeyPlaceholder(*second));
    }
}

void TranscriptionPage::refresh(const Config& config)
{
    if (!m_cloudConfirmation->isAsking()) {
        const QSignalBlocker block(m_provider);
        m_provider->setCurrentIndex(int(allTranscriptionProviders().indexOf(config.provider)));
    }
    refreshFallback(config);
    const bool remote = config.provider != TranscriptionProvider::local;
    // With the on-device engine chosen, the fields are those of a remote second service.
    const Config service = probedConfig(config);
    const bool remoteService = service.provider != TranscriptionProvider::local;
    m_apiKeyRow->setVisible(remote);
    m_apiModelRow->setVisible(remoteService);
    m_baseURLRow->setVisible(service.provider == TranscriptionProvider::custom);
    m_testConnection->parentWidget()->setVisible(remoteService);
    const std::optional<QUrl> endpoint = RemoteTranscriber::transcriptionsURL(RemoteTranscriber::baseURL(service));
    m_endpoint->setVisible(remoteService && endpoint);
    if (endpoint)
        m_endpoint->setText(tr("Recordings are sent to %1").arg(endpoint->toDisplayString(QUrl::RemoveUserInfo)));
    m_costNote->setText(costNote(config.provider));
    m_costNote->setVisible(!m_costNote->text().isEmpty());
    {
        const QSignalBlocker block(m_whileSpeaking);
        m_whileSpeaking->setChecked(config.transcribeWhileSpeakingRemote);
    }
    m_whileSpeaking->setVisible(remote);
    m_whileSpeakingNote->setVisible(remote);
    if (probeSubject(config) != m_testedSubject) {
        m_testedSubject.clear();
        ++m_probeNumber;  // an answer still on its way is about something else
        m_testConnection->setEnabled(true);
        m_connectionResult->clear();
        m_modelPicker->clear();
        m_modelPicker->hide();
    }
    if (remote) {
        setTextIfDifferent(m_apiKey, config.apiKey());
        m_apiKey->setPlaceholderText(apiKeyPlaceholder(config.provider));
    }
    if (remoteService) {
        setTextIfDifferent(m_apiModel, config.apiModelOverride);
        m_apiModel->setPlaceholderText(apiModelPlaceholder(service.provider));
        setTextIfDifferent(m_baseURL, config.customBaseURL);
    }
    setFooter(transcriptionFooter(config.provider));
}

Config TranscriptionPage::probedConfig(const Config& config)
{
    if (config.provider == TranscriptionProvider::local) {
        if (const auto second = config.effectiveFallback()) {
            Config c = config;
            c.provider = *second;
            return c;
        }
    }
    return config;
}

QStringList TranscriptionPage::probeSubject(const Config& config)
{
    const Config c = probedConfig(config);
    return {rawValue(c.provider), RemoteTranscriber::baseURL(c), c.apiKey()};
}

void TranscriptionPage::testConnection()
{
    const Config config = probedConfig(m_store.config());
    m_testedSubject = probeSubject(config);
    const int number = ++m_probeNumber;
    m_testConnection->setEnabled(false);
    m_connectionResult->setText(tr("Testing…"));
    m_modelPicker->hide();
    QPointer<TranscriptionPage> self(this);
    RemoteProbe::probe(config, Clock::system(), [self, number](const RemoteProbe::Report& report) {
        if (!self || number != self->m_probeNumber)
            return;
        self->m_testConnection->setEnabled(true);
        self->m_connectionResult->setText(report.summary);
        self->m_modelPicker->clear();
        self->m_modelPicker->addItems(report.models);
        const int current = int(report.models.indexOf(self->m_store.config().effectiveRemoteModel()));
        self->m_modelPicker->setCurrentIndex(current);
        // None listed: the field stays free text.
        self->m_modelPicker->setVisible(!report.models.isEmpty());
    });
}

QString TranscriptionPage::costNote(TranscriptionProvider provider)
{
    if (provider == TranscriptionProvider::groq)
        return tr("Groq bills every request as at least 10 seconds of audio, so a short dictation costs as much "
                  "as a 10-second one.");
    return {};
}

QString TranscriptionPage::apiKeyPlaceholder(TranscriptionProvider provider)
{
    switch (provider) {
    case TranscriptionProvider::groq:
        return QStringLiteral("gsk_\u2026");
    case TranscriptionProvider::openai:
    case TranscriptionProvider::custom:
    case TranscriptionProvider::local:
        break;
    }
    return QStringLiteral("sk-\u2026");
}

QString TranscriptionPage::apiModelPlaceholder(TranscriptionProvider provider)
{
    Config config;
    config.provider = provider;
    config.apiModelOverride.clear();
    return config.effectiveRemoteModel();
}

QString TranscriptionPage::baseURLPlaceholder() { return QStringLiteral("https://api.example.com/v1"); }

QString TranscriptionPage::transcriptionFooter(TranscriptionProvider provider)
{
    if (provider == TranscriptionProvider::local)
        return PlatformTexts::localPrivacy();
    return tr("Your audio is sent to %1 for transcription. Keys are stored in Sayvane's config file, readable "
              "only by your user account.")
        .arg(title(provider));
}

}  // namespace sayvane
