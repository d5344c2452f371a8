#pragma once

#include "ui/settings/SettingsPage.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace sayvane {

class InlineConfirmation;

// Transcription: the service, and for a remote one its API key (masked,
// one entry per service), model and, for a custom server, the base URL with
// the endpoint it gives; "Test connection" asks the service what it offers,
// and the models it lists become a picker beside the model field; the
// footer says where the audio goes. A second service may be set for when the
// chosen one fails, with its own key. Leaving the on-device engine for a
// service on the internet is confirmed first, inside the form.
class TranscriptionPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit TranscriptionPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    static QString apiKeyPlaceholder(TranscriptionProvider provider);
    static QString apiModelPlaceholder(TranscriptionProvider provider);
    static QString baseURLPlaceholder();
    static QString transcriptionFooter(TranscriptionProvider provider);
    // What a service's billing means for short dictations; empty where
    // nothing needs saying.
    static QString costNote(TranscriptionProvider provider);

private:
    // Switches to `provider`; from the on-device engine to a service on the
    // internet only once the user confirms.
    void choose(TranscriptionProvider provider);
    // Sets the second service; one on the internet only once the user
    // confirms.
    void chooseFallback(std::optional<TranscriptionProvider> provider);
    void refreshFallback(const Config& config);
    void testConnection();
    // The remote service the fields and the connection test are about: the
    // chosen one, or with the on-device engine chosen, the second one.
    static Config probedConfig(const Config& config);
    // The service, address and key a connection test is about.
    static QStringList probeSubject(const Config& config);

    QComboBox* m_provider = nullptr;
    InlineConfirmation* m_cloudConfirmation = nullptr;
    QWidget* m_apiKeyRow = nullptr;
    QLineEdit* m_apiKey = nullptr;
    QWidget* m_apiModelRow = nullptr;
    QLineEdit* m_apiModel = nullptr;
    QWidget* m_baseURLRow = nullptr;
    QLineEdit* m_baseURL = nullptr;
    QLabel* m_endpoint = nullptr;
    QLabel* m_costNote = nullptr;
    QCheckBox* m_whileSpeaking = nullptr;
    QLabel* m_whileSpeakingNote = nullptr;
    QPushButton* m_testConnection = nullptr;
    QLabel* m_connectionResult = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QComboBox* m_fallback = nullptr;
    InlineConfirmation* m_fallbackConfirmation = nullptr;
    QWidget* m_fallbackKeyRow = nullptr;
    QLineEdit* m_fallbackKey = nullptr;
    // What the result shown is about; a change of any of it clears it.
    QStringList m_testedSubject;
    int m_probeNumber = 0;
};

}  // namespace sayvane
