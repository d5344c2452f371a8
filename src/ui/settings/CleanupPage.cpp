#include "ui/settings/CleanupPage.h"

#include "transcription/LanguageModelCleanup.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/InlineConfirmation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace sayvane {

using namespace FormWidgets;

namespace {

enum Preset { llamaCpp, ollama, other };

int presetOf(const QString& url)
{
    if (url == LanguageModelCleanup::llamaCppURL())
        return llamaCpp;
    if (url == LanguageModelCleanup::ollamaURL())
        return ollama;
    return other;
}

}  // namespace

CleanupPage::CleanupPage(ConfigStore& store, QWidget* parent) : SettingsPage(tr("Clean-up"), store, parent)
{
    setObjectName(QStringLiteral("cleanupSection"));
    m_enabled = new QCheckBox(tr("Clean up the text with a language model"));
    m_enabled->setObjectName(QStringLiteral("cleanupEnabled"));
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        write([on](Config& c) { c.cleanupEnabled = on; });
        if (on)
            confirmIfNeeded();
    });
    addRow(m_enabled);

    m_confirmation = new InlineConfirmation;
    m_confirmation->setObjectName(QStringLiteral("cleanupConfirmation"));
    addRow(m_confirmation);

    m_preset = new QComboBox;
    m_preset->setObjectName(QStringLiteral("cleanupPreset"));
    m_preset->addItem(tr("llama.cpp server on this computer"));
    m_preset->addItem(tr("Ollama on this computer"));
    m_preset->addItem(tr("Other OpenAI-compatible service"));
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        QString url;
        if (index == llamaCpp)
            url = LanguageModelCleanup::llamaCppURL();
        else if (index == ollama)
            url = LanguageModelCleanup::ollamaURL();
        else
            return;  // the address is typed below
        write([url](Config& c) { c.cleanupURL = url; });
        confirmIfNeeded();
    });
    m_detailRows << addLabeledRow(tr("Clean-up service"), m_preset);

    const auto field = [](const QString& name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setMinimumWidth(260);
        return edit;
    };
    m_url = field(QStringLiteral("cleanupURL"));
    m_url->setPlaceholderText(QStringLiteral("http://127.0.0.1:8080/v1"));
    connect(m_url, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.cleanupURL = text.trimmed(); }); });
    connect(m_url, &QLineEdit::editingFinished, this, [this] { confirmIfNeeded(); });
    m_detailRows << addLabeledRow(tr("Service URL"), m_url);

    m_model = field(QStringLiteral("cleanupModel"));
    m_model->setPlaceholderText(tr("as the service chooses"));
    connect(m_model, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.cleanupModel = text; }); });
    m_detailRows << addLabeledRow(tr("Clean-up model"), m_model);

    m_key = field(QStringLiteral("cleanupKey"));
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_key->setPlaceholderText(tr("none needed on this computer"));
    connect(m_key, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.setCleanupKey(text); }); });
    m_detailRows << addLabeledRow(tr("Clean-up API key"), m_key);

    m_prompt = new QPlainTextEdit;
    m_prompt->setObjectName(QStringLiteral("cleanupPrompt"));
    m_prompt->setTabChangesFocus(true);
    m_prompt->setFixedHeight(m_prompt->fontMetrics().lineSpacing() * 4 + 14);
    m_prompt->setMinimumWidth(260);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_prompt->toPlainText();
        if (text != m_store.config().cleanupPrompt)
            write([text](Config& c) { c.cleanupPrompt = text; });
    });
    m_detailRows << addLabeledRow(tr("Instructions"), m_prompt);

    m_seconds = new QDoubleSpinBox;
    m_seconds->setObjectName(QStringLiteral("cleanupSeconds"));
    m_seconds->setRange(0.5, 30.0);
    m_seconds->setSingleStep(0.5);
    m_seconds->setDecimals(1);
    m_seconds->setSuffix(tr(" s"));
    connect(m_seconds, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { write([value](Config& c) { c.cleanupSeconds = value; }); });
    m_detailRows << addLabeledRow(tr("Clean-up may take"), m_seconds);

    footerLabel()->setObjectName(QStringLiteral("cleanupFooter"));
}

void CleanupPage::confirmIfNeeded()
{
    const Config& config = m_store.config();
    if (!config.cleanupEnabled || LanguageModelCleanup::maySend(config)) {
        m_confirmation->dismiss();
        return;
    }
    const std::optional<QUrl> url = LanguageModelCleanup::completionsURL(config.cleanupURL);
    if (!url)
        return;
    const QString service = LanguageModelCleanup::serviceOf(config.cleanupURL);
    const QString host = url->host();
    m_confirmation->ask(
        tr("Text will leave this computer: each dictation is sent to %1 over the network for clean-up.").arg(host),
        tr("Send to %1").arg(host),
        [this, service] { write([service](Config& c) { c.cleanupConfirmedService = service; }); },
        [this] { write([](Config& c) { c.cleanupEnabled = false; }); });
}

void CleanupPage::refresh(const Config& config)
{
    if (m_enabled->isChecked() != config.cleanupEnabled) {
        const QSignalBlocker block(m_enabled);
        m_enabled->setChecked(config.cleanupEnabled);
    }
    for (QWidget* row : std::as_const(m_detailRows))
        row->setVisible(config.cleanupEnabled);
    {
        const QSignalBlocker block(m_preset);
        m_preset->setCurrentIndex(presetOf(config.cleanupURL));
    }
    setTextIfDifferent(m_url, config.cleanupURL);
    setTextIfDifferent(m_model, config.cleanupModel);
    setTextIfDifferent(m_key, config.cleanupKey());
    if (m_prompt->toPlainText() != config.cleanupPrompt) {
        const QSignalBlocker block(m_prompt);
        m_prompt->setPlainText(config.cleanupPrompt);
    }
    if (!qFuzzyCompare(m_seconds->value(), config.cleanupSeconds)) {
        const QSignalBlocker block(m_seconds);
        m_seconds->setValue(config.cleanupSeconds);
    }
    if (!config.cleanupEnabled) {
        m_confirmation->dismiss();
        setFooter(tr("Off: the text is pasted as the engine wrote it, after the replacements."));
        return;
    }
    const std::optional<QUrl> url = LanguageModelCleanup::completionsURL(config.cleanupURL);
    if (!url)
        setFooter(tr("Enter the service's address, ending in /v1."));
    else if (LanguageModelCleanup::isOnThisComputer(*url))
        setFooter(tr("The text stays on this computer. If the service does not answer within the time set, the "
                     "text is pasted as spoken."));
    else if (LanguageModelCleanup::maySend(config))
        setFooter(tr("Each dictation's text is sent to %1. The key is stored in Sayvane's config file, readable "
                     "only by your user account.")
                      .arg(url->host()));
    else
        setFooter(tr("Nothing is sent to %1 until you confirm it; until then the text is pasted as spoken.")
                      .arg(url->host()));
}

}  // namespace sayvane
