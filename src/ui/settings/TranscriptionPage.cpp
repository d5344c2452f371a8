#include "ui/settings/TranscriptionPage.h"

#include "core/PlatformTexts.h"
#include "ui/settings/InlineConfirmation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
    connect(m_apiKey, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([text](Config& c) { c.setApiKey(text); });
    });
    m_apiKeyRow = addLabeledRow(tr("API key"), m_apiKey);
    m_apiKeyRow->setObjectName(QStringLiteral("apiKeyRow"));

    m_apiModel = field(QStringLiteral("apiModel"));
    connect(m_apiModel, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.apiModelOverride = text; }); });
    m_apiModelRow = addLabeledRow(tr("Model"), m_apiModel);
    m_apiModelRow->setObjectName(QStringLiteral("apiModelRow"));

    m_baseURL = field(QStringLiteral("baseURL"));
    m_baseURL->setPlaceholderText(baseURLPlaceholder());
    connect(m_baseURL, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.customBaseURL = text; }); });
    m_baseURLRow = addLabeledRow(tr("Base URL"), m_baseURL);
    m_baseURLRow->setObjectName(QStringLiteral("baseURLRow"));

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

void TranscriptionPage::refresh(const Config& config)
{
    if (!m_cloudConfirmation->isAsking()) {
        const QSignalBlocker block(m_provider);
        m_provider->setCurrentIndex(int(allTranscriptionProviders().indexOf(config.provider)));
    }
    const bool remote = config.provider != TranscriptionProvider::local;
    m_apiKeyRow->setVisible(remote);
    m_apiModelRow->setVisible(remote);
    m_baseURLRow->setVisible(config.provider == TranscriptionProvider::custom);
    if (remote) {
        setTextIfDifferent(m_apiKey, config.apiKey());
        m_apiKey->setPlaceholderText(apiKeyPlaceholder(config.provider));
        setTextIfDifferent(m_apiModel, config.apiModelOverride);
        m_apiModel->setPlaceholderText(apiModelPlaceholder(config.provider));
        setTextIfDifferent(m_baseURL, config.customBaseURL);
    }
    setFooter(transcriptionFooter(config.provider));
}

QString TranscriptionPage::apiKeyPlaceholder(TranscriptionProvider provider)
{
    switch (provider) {
    case TranscriptionProvider::groq: return QStringLiteral("gsk_\u2026");
    case TranscriptionProvider::openai:
    case TranscriptionProvider::custom:
    case TranscriptionProvider::local: break;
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
